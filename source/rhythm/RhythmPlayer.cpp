#include "RhythmPlayer.h"

// The grooves and the looper are not part of the chain yet: the player only
// follows the transport switch.
bool RhythmPlayer::process (Frame, const Controls& controls)
{
    playing = controls.play;
    return playing;
}
