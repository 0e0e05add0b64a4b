#pragma once
// The invisible entity that follows the system mouse: entities attached to it move with the
// cursor, and moving it from a script moves the system cursor (while the window is active).
#include <functional>

#include "scene/Entity.h"

namespace OstrinEngine {

class CMouseHolder : public CEntity {
public:
    // The one instance, made and queued in the entity manager on the first call.
    static CMouseHolder& Instance();
    // Where a moved holder writes the engine's current mouse position (installed by the
    // application, which owns that position).
    static void SetMousePositionSink(std::function<void(float, float)> sink);

    ~CMouseHolder() override;

    // Follows the mouse: reads the core's position without pushing it back to the cursor.
    void Update(float dt) override;
    // Moves the system cursor when the window is active and stores the engine's mouse position;
    // the children are not told (their screen values follow the holder anyway).
    void OnPositionChanged() override;

protected:
    bool PassesPositionToChildren() const override { return false; }

private:
    CMouseHolder();

    bool syncCursor_ = true;
};

// Publishes the instance as the Lua global "MouseHolder" (defined with the Lua bindings).
void PublishMouseHolder();

}  // namespace OstrinEngine
