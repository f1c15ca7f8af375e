// The checks a table of one row per command states in its static_assert: a
// row missing or one too many is refused, as is a row out of its place.

#include "settings/CommandRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace zorv {
namespace {

struct Row {
    EditorCommand command;
};

// A row per command in declaration order, `rows` of them, the last command
// repeated after it where rows is more than there are commands.
template <std::size_t rows>
constexpr std::array<Row, rows> tableOf()
{
    return [&]<std::size_t... i>(std::index_sequence<i...>) {
        return std::array<Row, rows>{Row{EditorCommand::Case(std::min(i, EditorCommand::count - 1))}...};
    }(std::make_index_sequence<rows>());
}

TEST(CommandRows, ATableOfEveryCommandInOrderIsTakenAndOneRowShortOrOverIsNot)
{
    constexpr std::size_t commands = EditorCommand::count;
    EXPECT_TRUE(CommandRows::oneRowPerCommand(tableOf<commands>()));
    EXPECT_TRUE(CommandRows::inDeclarationOrder(tableOf<commands>()));
    EXPECT_FALSE(CommandRows::oneRowPerCommand(tableOf<commands - 1>())) << "a table without its last row";
    EXPECT_FALSE(CommandRows::oneRowPerCommand(tableOf<commands + 1>())) << "a table with a row too many";

    auto swapped = tableOf<commands>();
    std::swap(swapped[0], swapped[1]);
    EXPECT_FALSE(CommandRows::inDeclarationOrder(swapped));
}

} // namespace
} // namespace zorv
