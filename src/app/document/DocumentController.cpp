#include "app/document/DocumentController.h"

#include "platform/files/DocumentPath.h"
#include "platform/files/SameFileIndex.h"
#include "platform/threads/Dispatch.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace zorv {
DocumentController::DocumentController(AudioDocument::WindowFactory windowFactory, DocumentPlayer& player,
                                       platform::UserDefaults& defaults)
    : windowFactory_(std::move(windowFactory))
    , player_(player)
    , defaults_(defaults)
{
}

DocumentController::~DocumentController()
{
    for (const auto& document : documents_)
        document->close();
}

std::shared_ptr<AudioDocument> DocumentController::documentFor(const std::filesystem::path& file) const
{
    return find(file, false).document;
}

DocumentController::Found DocumentController::find(const std::filesystem::path& file, bool reads) const
{
    // The file is asked about once, and the files it may be in one look,
    // whatever their number: the documents' first, then the reads'.
    const platform::TimelyStamp stamp = platform::stampWithin(file);
    std::vector<std::filesystem::path> files;
    std::vector<std::shared_ptr<AudioDocument>> holders;
    for (const auto& document : documents_)
        if (document->fileURL()) {
            files.push_back(*document->fileURL());
            holders.push_back(document);
        }
    if (reads)
        for (const auto& read : opening_)
            files.push_back(read.first);
    // Where the file's disk did not answer, only the same name is the same
    // file, and nothing else is asked about.
    std::optional<std::size_t> at;
    if (stamp.answered)
        at = platform::SameFileIndex::within(files).find(file, stamp);
    else if (const auto named = std::find(files.begin(), files.end(), file); named != files.end())
        at = std::size_t(named - files.begin());
    Found found{nullptr, std::nullopt, stamp.answered};
    if (at && *at < holders.size())
        found.document = holders[*at];
    else if (at)
        found.reading = files[*at];
    return found;
}

void DocumentController::openDocument(const std::filesystem::path& file, OpenCompletion completion,
                                      const std::function<void(const std::filesystem::path& file)>& diskNotAnswering)
{
    const std::filesystem::path key = DocumentPath::absolute(file);
    const Found found = find(key, true);
    if (auto open = found.document) {
        if (DocumentWindow* window = open->window())
            window->bringToFront();
        platform::onMain([open, completion = std::move(completion)] {
            if (completion)
                completion(open, std::nullopt);
        });
        return;
    }
    if (!found.answered && diskNotAnswering)
        diskNotAnswering(key);
    // Another name of a file being read waits for that read.
    if (found.reading) {
        opening_[*found.reading].push_back(std::move(completion));
        return;
    }
    opening_[key].push_back(std::move(completion));
    std::weak_ptr<int> alive = alive_;
    // The document holds the file by its absolute path, read as such: the
    // current folder may change before the worker runs.
    platform::runInBackground([this, alive, key] {
        std::optional<AudioFileContents> contents;
        std::optional<std::string> error;
        const std::optional<platform::FileStamp> stamp = platform::FileStamp::of(key);
        try {
            contents = AudioDocument::readContents(key);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        auto result = std::make_shared<std::optional<AudioFileContents>>(std::move(contents));
        platform::onMain([this, alive, key, result, stamp, error] {
            if (alive.lock())
                finishOpening(key, std::move(*result), stamp, error);
        });
    });
}

std::vector<std::filesystem::path> DocumentController::filesOpenElsewhere(const AudioDocument& asking) const
{
    std::vector<std::filesystem::path> files;
    for (const auto& document : documents_)
        if (document.get() != &asking && document->fileURL())
            files.push_back(*document->fileURL());
    return files;
}

bool DocumentController::isOpenElsewhere(const std::filesystem::path& file, const AudioDocument& asking) const
{
    const std::shared_ptr<AudioDocument> holder = documentFor(file);
    return holder && holder.get() != &asking;
}

void DocumentController::finishOpening(const std::filesystem::path& file, std::optional<AudioFileContents> contents,
                                       std::optional<platform::FileStamp> stamp, std::optional<std::string> error)
{
    std::vector<OpenCompletion> waiting = std::move(opening_[file]);
    opening_.erase(file);
    std::shared_ptr<AudioDocument> document;
    if (contents) {
        document = AudioDocument::create(player_, defaults_);
        std::weak_ptr<int> alive = alive_;
        document->onOpenPanel = [this, alive] {
            if (alive.lock() && onOpenPanel)
                onOpenPanel();
        };
        document->onSavedAs = [this, alive](const std::filesystem::path& saved) {
            if (alive.lock() && onSavedAs)
                onSavedAs(saved);
        };
        std::weak_ptr<AudioDocument> asking = document;
        document->isFileOpenElsewhere = [this, alive, asking](const std::filesystem::path& target) {
            const auto self = asking.lock();
            return alive.lock() && self && isOpenElsewhere(target, *self);
        };
        document->filesOpenElsewhere = [this, alive, asking] {
            const auto self = asking.lock();
            return alive.lock() && self ? filesOpenElsewhere(*self) : std::vector<std::filesystem::path>{};
        };
        document->adoptRead(file, std::move(*contents), stamp);
        documents_.push_back(document);
        document->makeWindowControllers(windowFactory_);
    }
    for (auto& completion : waiting)
        if (completion)
            completion(document, error);
}

std::optional<std::string> DocumentController::revertDocumentToSaved(AudioDocument& document)
{
    try {
        document.revertToSaved();
    } catch (const std::exception& failure) {
        return std::string(failure.what());
    }
    return std::nullopt;
}

void DocumentController::closeDocument(AudioDocument& document)
{
    const auto found = std::find_if(documents_.begin(), documents_.end(),
                                    [&](const auto& held) { return held.get() == &document; });
    if (found == documents_.end())
        return;
    const std::shared_ptr<AudioDocument> keep = *found; // alive until close() returns
    documents_.erase(found);
    keep->close();
}

} // namespace zorv
