#pragma once

namespace OstrinEngine {

// The children that pause and resume with the screen that holds them (sound, voice and video
// entities); other children keep running when a screen stops.
class IStopsWithScreen {
public:
    virtual ~IStopsWithScreen() = default;
};

}  // namespace OstrinEngine
