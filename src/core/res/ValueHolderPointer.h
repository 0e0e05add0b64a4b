#pragma once
// A counted handle on a value the cache holds (core/res/ValueHolder.h). The handle that gives back
// the last reference hands the holder to its owner, which frees the value or keeps it:
// Owner::LastReleased(holder), one overload per kind of value.
#include "core/res/ValueHolder.h"

namespace OstrinEngine {

template <class T, class Owner>
struct CValueHolderCounting {
    static void AddRef(CValueHolder<T>* holder) { holder->AddRef(); }
    static void Release(CValueHolder<T>* holder) {
        if (holder->Release() <= 0) Owner::LastReleased(holder);
    }
    static T Get(CValueHolder<T>* holder) { return holder->value; }
};

template <class T, class Owner>
using CValueHolderPointer = CCountedRef<CValueHolder<T>, CValueHolderCounting<T, Owner>>;

}  // namespace OstrinEngine
