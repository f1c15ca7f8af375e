#include "app/document/AudioDocument.h"

#include "settings/Preferences.h"

namespace zorv {

std::shared_ptr<AudioDocument> AudioDocument::create(DocumentPlayer& player, platform::UserDefaults& defaults)
{
    auto document = std::make_shared<AudioDocument>(Token{}, player, defaults);
    // The callbacks hold the document weakly, which needs it owned first.
    document->installCallbacks();
    return document;
}

AudioDocument::AudioDocument(Token, DocumentPlayer& player, platform::UserDefaults& defaults)
    : player_(player)
    , defaults_(defaults)
    , model_(std::make_unique<AudioEditorModel>(defaults))
    , eq_(std::make_unique<EqModel>())
{
    model_->timeUnit.set(Preferences::timeUnit(defaults));
}

AudioDocument::~AudioDocument()
{
    // The models go with the document: nothing they call may reach it now.
    eqPoll_.stop();
}

void AudioDocument::installCallbacks()
{
    installPlaybackCallbacks();
    installEqCallbacks();
    std::weak_ptr<AudioDocument> weak = weak_from_this();
    model_->onSaveSlices = [weak](const std::vector<FrameRange>& slices, const std::string& name) {
        if (auto document = weak.lock())
            document->saveSlices(slices, name);
    };
}

void AudioDocument::close()
{
    stopOwnPlayback();
    eqPoll_.stop();
    window_.reset();
}

} // namespace zorv
