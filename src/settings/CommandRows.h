#pragma once

#include "settings/EditorCommand.h"

#include <array>
#include <cstddef>

namespace zorv::CommandRows {

// Checks for a table that holds one row per command, in declaration order
// (each row names its `command`). Made with std::to_array, so a missing row
// shortens the table rather than leaving a row without a command; each table
// states both checks in a static_assert whose message names it.

template <class Row, std::size_t rows>
constexpr bool oneRowPerCommand(const std::array<Row, rows>&)
{
    return rows == EditorCommand::count;
}

template <class Row, std::size_t rows>
constexpr bool inDeclarationOrder(const std::array<Row, rows>& table)
{
    for (std::size_t i = 0; i < rows; ++i)
        if (table[i].command.index() != i)
            return false;
    return true;
}

} // namespace zorv::CommandRows
