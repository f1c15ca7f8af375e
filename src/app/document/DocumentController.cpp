/*
 * Keeps the open documents and the reads under way, so that a second request for a file can join
 * what is already there. An open looks through both; when neither has the file, a read starts off
 * the main thread and its result is posted back, where the document is made and everyone waiting
 * is answered. Both collections are touched on the main thread alone and need no lock. Callbacks
 * that may outlive the controller hold a weak token and leave it alone once that has expired.
 */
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
    // Reads are left out, since a file still being read has no document to return.
    return find(file, false).document;
}

DocumentController::Found DocumentController::find(const std::filesystem::path& file, bool reads) const
{
    // The files it may be, each with what holds it: the documents' first,
    // then the reads'.
    struct Held {
        std::filesystem::path file;
        // None for a read under way.
        std::shared_ptr<AudioDocument> document;
    };
    std::vector<Held> held;
    for (const auto& document : documents_)
        if (document->fileURL())
            held.push_back({*document->fileURL(), document});
    if (reads)
        for (const auto& read : opening_)
            held.push_back({read.first, nullptr});
    // Built in the same order as held, so a position the index finds here serves there too.
    std::vector<std::filesystem::path> files;
    for (const Held& one : held)
        files.push_back(one.file);
    // The file is asked about once; where its disk did not answer, nothing
    // else is.
    const platform::TimelyStamp stamp = platform::stampWithin(file);
    const platform::SameFileIndex index
        = stamp.answered ? platform::SameFileIndex::within(files) : platform::SameFileIndex::unasked(files);
    Found found{nullptr, std::nullopt, stamp.answered};
    if (const std::optional<std::size_t> at = index.find(file, stamp)) {
        found.document = held[*at].document;
        // A match without a document is a read. Its own name is returned, not the one asked for,
        // because opening_ is keyed by it: a file being read as /a/x.wav and asked for through a
        // link /b/y.wav gives /a/x.wav.
        if (!found.document)
            found.reading = held[*at].file;
    }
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
        // Posted even though the document is at hand, so callers meet one order of events in both
        // cases. The lambda shares ownership, so the document lives until the completion has run,
        // even if it is closed first.
        platform::onMain([open, completion = std::move(completion)] {
            if (completion)
                completion(open, std::nullopt);
        });
        return;
    }
    // Comes before the join below, so a request that only waits for a running read reports the
    // disk as well.
    if (!found.answered && diskNotAnswering)
        diskNotAnswering(key);
    // Another name of a file being read waits for that read.
    if (found.reading) {
        opening_[*found.reading].push_back(std::move(completion));
        return;
    }
    // Entered before the read starts, so a second open in the meantime finds it: two requests then
    // make one read with two completions.
    opening_[key].push_back(std::move(completion));
    std::weak_ptr<int> alive = alive_;
    // The document holds the file by its absolute path, read as such: the
    // current folder may change before the read runs. Its disk may hold it.
    platform::runWaitingOnADisk([this, alive, key] {
        std::optional<AudioFileContents> contents;
        std::optional<std::string> error;
        // Taken before the contents are read. If the file changes during the read, the stamp is
        // the older one and a later save can notice the difference; taken afterwards, it would
        // hide the change.
        const std::optional<platform::FileStamp> stamp = platform::FileStamp::of(key);
        try {
            contents = AudioDocument::readContents(key);
        } catch (const std::exception& failure) {
            // The failure travels as text with the contents left empty, so finishOpening still
            // runs and clears the entry in opening_.
            error = failure.what();
        }
        // Behind a shared pointer the audio can be moved out of the posted lambda, whose own
        // captures are const, and copying the lambda does not copy the audio.
        auto result = std::make_shared<std::optional<AudioFileContents>>(std::move(contents));
        // The token is checked on the main thread, where the controller is also destroyed, so the
        // controller cannot go away between the check and the call.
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
    // The list is taken out and its entry erased before anyone is called, so a completion that
    // opens the same file again does not join a finished read or change the list being walked.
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
        // Weak because the document stores the callbacks that capture it: a shared pointer would
        // form a cycle and keep it alive for good.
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
        // By now the document has its callbacks and contents, and it is listed before its windows
        // are made, so a lookup by the window factory already finds it.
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
    // A document no longer listed is left alone, so closing it twice does nothing the second time.
    if (found == documents_.end())
        return;
    const std::shared_ptr<AudioDocument> keep = *found; // alive until close() returns
    // Removed before close() runs, so a call back into closeDocument from there finds nothing and
    // returns.
    documents_.erase(found);
    keep->close();
}

} // namespace zorv
