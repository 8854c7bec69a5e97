#pragma once

#include <memory>

class FLAudioCapture;
class FLAudioOutput;
class QEVCamera;
class QEVSystemSounds;

//! The client's sound, microphone and webcam (through Qt Multimedia and the desktop's sound
//! server), which live in a library of their own (libfalen_multimedia.so): the client loads it with
//! the first sound, recording, voice or camera rather than at start. Safe from any thread. Where
//! the library cannot be loaded, the machine is treated as one without those devices, and the
//! reason is logged once.
namespace QEVMultimediaModule {

bool isLoaded();
//! A player of the bundled alert sounds; null without the library.
std::unique_ptr<QEVSystemSounds> createAlertPlayer();
//! The microphone; null without the library.
std::unique_ptr<FLAudioCapture> createCapture();
//! The loudspeaker; null without the library.
std::unique_ptr<FLAudioOutput> createOutput();
//! The webcam where the machine lists one, else the stand-in without a camera.
std::shared_ptr<QEVCamera> createClientCamera();

} // namespace QEVMultimediaModule
