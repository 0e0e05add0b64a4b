#pragma once
// A reference to an entity that knows when the entity is gone (util/WeakHandle.h).
//
// The entity manager deletes entities when they are destroyed and at teardown, so whoever keeps
// an entity beyond the current call (a game object's particle systems, a screen's controls, a
// sound's owner, the Lua objects of scripts) keeps a CEntityHandle<T>, never a raw pointer.
// Get() answers null from the moment the entity's deletion starts (the manager cuts the link
// before the destructors run), so a destructor that reaches other entities through handles
// never sees a half-destroyed one. Get() does not look at the destroyed flag: an entity flagged
// by Destroy() stays reachable until the manager deletes it (ask IsAlive() for that).
#include "util/WeakHandle.h"

namespace OstrinEngine {

template <class T>
using CEntityHandle = CWeakHandle<T>;

}  // namespace OstrinEngine
