#pragma once
// What every resource of the OpenGL device shares: the device that made it, which tracks it,
// and whether it sits in the default pool (which must be empty for a reset).
namespace OstrinEngine::platform {

class GlDevice;

class GlResource {
public:
    GlResource(GlDevice* device, bool defaultPool);
    virtual ~GlResource();
    GlResource(const GlResource&) = delete;
    GlResource& operator=(const GlResource&) = delete;

    bool InDefaultPool() const { return defaultPool_; }
    // The device's context is going away: GL objects go with it and later calls do nothing.
    void Detach();

protected:
    virtual void DeleteGlObjects() = 0;
    GlDevice* device_;  // null once detached

private:
    bool defaultPool_;
};

}  // namespace OstrinEngine::platform
