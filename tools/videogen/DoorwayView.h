#pragma once
// The sample game's view through its room's open door: the night outside, stars twinkling over
// dark hills, a crescent moon, a path leading away, fireflies and, once, a shooting star. The
// doorway's picture shows it still (frame 0); its video shows it moving, as a seamless loop.
#include "TestVideoWriter.h"

namespace OstrinEngine::videogen {

// The door's size; its frame is 10 pixels wide with a half circle over the top.
constexpr int kDoorwayWidth = 160, kDoorwayHeight = 320, kDoorwayFrames = 48;

// How much of the point lies in the opening inside the door's frame: 0 outside, 1 inside.
float DoorwayOpening(float x, float y);
// The view at a pixel of the doorway in a frame of the video (10 a second).
Colour DoorwayView(int frame, int x, int y);
// The view in motion; with alpha, transparent round the opening.
PictureVideo DoorwayVideo(bool alpha);

}  // namespace OstrinEngine::videogen
