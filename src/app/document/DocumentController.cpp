#include "app/document/DocumentController.h"

#include "platform/files/DocumentPath.h"
#include "platform/threads/Dispatch.h"
#include "platform/threads/LongWork.h"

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
    // The file is asked about once, whatever the number of documents.
    const platform::TimelyStamp stamp = platform::stampWithin(file);
    for (const auto& document : documents_)
        if (document->fileURL() && DocumentPath::sameFile(file, stamp, *document->fileURL()))
            return document;
    return nullptr;
}

DocumentController::Found DocumentController::find(const std::filesystem::path& file) const
{
    // Copies for the look, which runs on a thread of its own.
    const std::vector<std::shared_ptr<AudioDocument>> documents = documents_;
    std::vector<std::optional<std::filesystem::path>> held;
    for (const auto& document : documents)
        held.push_back(document->fileURL());
    std::vector<std::filesystem::path> reads;
    for (const auto& read : opening_) {
        reads.push_back(read.first);
        held.emplace_back(read.first);
    }
    struct Stamps {
        platform::TimelyStamp file;
        std::vector<platform::TimelyStamp> held;
    };
    const Stamps stamps = platform::longWork([&] {
        Stamps looked{platform::stampWithin(file), std::vector<platform::TimelyStamp>(held.size())};
        // Where the file's disk did not answer, only the same name is the
        // same file: nothing else needs asking.
        if (looked.file.answered)
            for (std::size_t at = 0; at < held.size(); ++at)
                if (held[at])
                    looked.held[at] = platform::stampWithin(*held[at]);
        return looked;
    });
    const auto same = [&](std::size_t at) {
        return held[at] && DocumentPath::sameFile(file, stamps.file, *held[at], stamps.held[at]);
    };
    // What closed or finished reading during the look is passed over.
    Found found{nullptr, std::nullopt, stamps.file.answered};
    for (std::size_t at = 0; at < documents.size() && !found.document; ++at)
        if (same(at) && std::find(documents_.begin(), documents_.end(), documents[at]) != documents_.end())
            found.document = documents[at];
    for (std::size_t at = 0; at < reads.size() && !found.reading; ++at)
        if (same(documents.size() + at) && opening_.contains(reads[at]))
            found.reading = reads[at];
    return found;
}

void DocumentController::openDocument(const std::filesystem::path& file, OpenCompletion completion,
                                      const std::function<void()>& diskNotAnswering)
{
    const std::filesystem::path key = DocumentPath::absolute(file);
    const Found found = find(key);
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
        diskNotAnswering();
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
