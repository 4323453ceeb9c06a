#pragma once

// The frames of the overlays by kind: a document frame over documents and images, an exercise frame
// over one exercise (an open question when its type is "wendt", a homework requirement when the record
// is one or carries the requirement's text), the group frame over the exercise group.

#include <memory>

class CInteractWnd;
class CLayeredFrame;

std::unique_ptr<CLayeredFrame> MakeOverlayFrame(CInteractWnd* host, int kind);
// Makes MakeOverlayFrame the factory of every overlay of the process.
void InstallOverlayFrames();
