#pragma once

#include "app/document/AudioDocument.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

// The registry of open documents, as the desktop's document machinery keeps
// it: opening a file by path (decoded on a thread of its own, the document and
// its window made on the main thread), the document of a window, the current
// document, revert and closing. Windows come from an injected factory, so
// the controller runs without any. Main thread only.
class DocumentController final {
public:
    // The document, or the error message the user is shown.
    using OpenCompletion = std::function<void(std::shared_ptr<AudioDocument> document, std::optional<std::string> error)>;

    explicit DocumentController(AudioDocument::WindowFactory windowFactory,
                                DocumentPlayer& player = EnginePlayer::shared(),
                                platform::UserDefaults& defaults = platform::UserDefaults::standard());
    ~DocumentController();
    DocumentController(const DocumentController&) = delete;
    DocumentController& operator=(const DocumentController&) = delete;

    // Open documents, oldest first.
    const std::vector<std::shared_ptr<AudioDocument>>& documents() const { return documents_; }
    // The open document of a file, whichever of its names it was opened by
    // and is asked for by (DocumentPath::sameFile), else nothing.
    std::shared_ptr<AudioDocument> documentFor(const std::filesystem::path& file) const;

    // Opens a file (made absolute first): an open document of it, by any of
    // its names, comes to the front; otherwise the file is decoded on a
    // thread of its own (runWaitingOnADisk: its disk may hold it) and the
    // document is made on the main thread. Requests for a
    // file already being read, by any of its names, wait for that read.
    // The completion runs on the main thread, never inside this call.
    // The file is asked about within the file system's patience: where its
    // disk does not answer in time, only a document or a read of the same
    // name is the same file, and `diskNotAnswering`, where given, is called
    // with the file (made absolute) before the read starts to wait for that
    // disk.
    void openDocument(const std::filesystem::path& file, OpenCompletion completion,
                      const std::function<void(const std::filesystem::path& file)>& diskNotAnswering = {});
    // Re-reads the document's file; the error message when it failed.
    std::optional<std::string> revertDocumentToSaved(AudioDocument& document);
    // Closes the document and forgets it.
    void closeDocument(AudioDocument& document);

    // The application's open panel, installed on every document for the open command.
    std::function<void()> onOpenPanel;
    // Told the file a document was saved as (AudioDocument::onSavedAs), for
    // the recent documents.
    std::function<void(const std::filesystem::path& file)> onSavedAs;

private:
    // What an open finds already there for a file.
    struct Found {
        // The open document of the file.
        std::shared_ptr<AudioDocument> document;
        // The read of the file under way, by the name it reads.
        std::optional<std::filesystem::path> reading;
        // Whether the file's disk answered within the patience.
        bool answered = false;
    };
    // Looks at the file, and where its disk answered, at the files the
    // documents (and the reads, where asked) hold (SameFileIndex::within).
    Found find(const std::filesystem::path& file, bool reads) const;
    void finishOpening(const std::filesystem::path& file, std::optional<AudioFileContents> contents,
                       std::optional<platform::FileStamp> stamp, std::optional<std::string> error);
    // An open document other than `asking` holds the file.
    bool isOpenElsewhere(const std::filesystem::path& file, const AudioDocument& asking) const;
    // The files of the open documents other than `asking`.
    std::vector<std::filesystem::path> filesOpenElsewhere(const AudioDocument& asking) const;

    AudioDocument::WindowFactory windowFactory_;
    DocumentPlayer& player_;
    platform::UserDefaults& defaults_;
    std::vector<std::shared_ptr<AudioDocument>> documents_;
    // Reads in flight, by the name they read, with everyone waiting for each.
    std::map<std::filesystem::path, std::vector<OpenCompletion>> opening_;
    // Worker results are dropped once the controller is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace zorv
