#include "app/AudioDocument.h"

#include "app/NotConnected.h"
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
    // Slice export belongs to the save path; until it is connected the
    // model's request only beeps (see DocumentCommandTable.cpp).
    model_->onSaveSlices = [weak](const std::vector<FrameRange>&, const std::string&) {
        if (auto document = weak.lock())
            notConnected("AudioDocument::saveSlices");
    };
}

void AudioDocument::close()
{
    stopOwnPlayback();
    eqPoll_.stop();
    window_.reset();
}

} // namespace zorv
