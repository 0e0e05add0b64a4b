/*
 * Effectors start active and invisible, so they are updated but never drawn.
 */
#include "scene/Effector.h"

namespace OstrinEngine {

CEffector::CEffector() {
    SetActive(true);
    SetVisible(false);
}

}  // namespace OstrinEngine
