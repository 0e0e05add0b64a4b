/*
 * Counts the references to the link shared by a weak target and its handles, and frees the link
 * when the last holder lets go.
 */
#include "util/WeakHandle.h"

namespace OstrinEngine {

CWeakLink* CWeakTarget::AcquireLink() {
    if (!link_) {
        link_ = new CWeakLink;
        link_->target = this;
        link_->references = 1;  // the target's own
    }
    return link_;
}

void CWeakTarget::CutLink() {
    if (!link_) return;
    link_->target = nullptr;
    // This releases the target's own reference; live handles keep the nulled link until they drop
    // it.
    if (--link_->references == 0) delete link_;
    link_ = nullptr;
}

CWeakHandleBase& CWeakHandleBase::operator=(const CWeakHandleBase& other) {
    if (link_ != other.link_) {
        Drop();
        link_ = other.link_;
        Acquire();
    }
    return *this;
}

void CWeakHandleBase::Drop() {
    if (link_ && --link_->references == 0) delete link_;
    link_ = nullptr;
}

}  // namespace OstrinEngine
