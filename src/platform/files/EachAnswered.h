#pragma once

#include "platform/files/FileSystemDeadline.h"

#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

// A look through many files, written as a loop that tells its answers in
// one place: `for (const auto& file : eachAnswered(files))`, or over a
// folder, `for (const auto& entry : FolderListing(folder))`. Each step of
// the loop (the body's calls about one file, and the listing's next entry)
// tells the wait for the call the loop runs in that its file system
// answered (fileSystemAnswered), so a slow disk is waited for however many
// files it holds, and only one silent for the patience gives the look up.
namespace zorv::platform {

// A range whose every step tells that the file system answered. Holds the
// range given as a temporary; refers to one given by name.
template <class Range>
class EachAnswered {
public:
    explicit EachAnswered(Range&& range)
        : range_(std::forward<Range>(range))
    {
    }

    class Iterator {
    public:
        using Inner = decltype(std::begin(std::declval<Range&>()));
        explicit Iterator(Inner inner)
            : inner_(std::move(inner))
        {
        }
        decltype(auto) operator*() const { return *inner_; }
        Iterator& operator++()
        {
            ++inner_;
            fileSystemAnswered();
            return *this;
        }
        template <class End>
        bool operator!=(const End& end) const
        {
            return inner_ != end;
        }

    private:
        Inner inner_;
    };

    Iterator begin() { return Iterator(std::begin(range_)); }
    auto end() { return std::end(range_); }

private:
    Range range_;
};

template <class Range>
EachAnswered<Range> eachAnswered(Range&& range)
{
    return EachAnswered<Range>(std::forward<Range>(range));
}

// The entries of a folder, listed as a look through it: each step tells
// that the file system answered. The listing ends at the folder's end or at
// its first failure (failed() then says so); nothing when the folder cannot
// be opened. Links are not followed.
class FolderListing {
public:
    explicit FolderListing(const std::filesystem::path& folder)
        : at_(folder, error_)
    {
        fileSystemAnswered();
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    bool failed() const { return bool(error_); }

    class Iterator {
    public:
        explicit Iterator(FolderListing& listing)
            : listing_(listing)
        {
        }
        const std::filesystem::directory_entry& operator*() const { return *listing_.at_; }
        Iterator& operator++()
        {
            listing_.at_.increment(listing_.error_);
            fileSystemAnswered();
            return *this;
        }
        bool operator!=(std::default_sentinel_t) const
        {
            return !listing_.error_ && listing_.at_ != std::filesystem::directory_iterator();
        }

    private:
        FolderListing& listing_;
    };

    Iterator begin() { return Iterator(*this); }
    std::default_sentinel_t end() const { return {}; }

private:
    std::error_code error_;
    std::filesystem::directory_iterator at_;
};

} // namespace zorv::platform
