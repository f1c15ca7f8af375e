/*
 * Holds the process-wide player, a function static that lives until exit.
 */
#include "app/document/DocumentPlayer.h"

namespace zorv {

EnginePlayer& EnginePlayer::shared()
{
    static EnginePlayer player(PlaybackEngine::shared());
    return player;
}

} // namespace zorv
