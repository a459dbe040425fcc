#ifndef QV_PLATFORM_SOUND_H
#define QV_PLATFORM_SOUND_H

namespace qv::platform {

// Plays a sound file with the system's player (aplay, the file passed as one
// argument). Waiting, true when the player ran to the end with success;
// otherwise true when the player started.
bool playSoundFile(const char *path, bool wait);

} // namespace qv::platform

#endif
