// A check box whose picture file does not load, drawn on the real core (OpenGL offscreen): the
// picture is made over no texture and drawn untextured, stretched over the box, with the one
// log line of its request.
#include <gtest/gtest.h>

#include <string>

#include "GlTestFixture.h"
#include "core/res/CResourceManager.h"
#include "gui/CheckBox.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {
namespace {

class ControlPictureOpenGLTest : public testing::GlFixture {
protected:
    void TearDown() override {
        CEntityManager::DeleteHeldEntities();
        CResourceManager::Instance().Purge();
        GlFixture::TearDown();
    }
};

TEST_F(ControlPictureOpenGLTest, APictureThatDoesNotLoadIsDrawnUntexturedOverTheBox) {
    CCheckBox* box = CreateCheckBox();
    box->SetName("broken");
    box->SetRect(0, 0, 40, 40);
    box->SetXY(100, 100);  // the rectangle (80, 80) to (120, 120)
    box->SetOffTexture("Data\\Pictures\\Missing.png");
    ASSERT_NE(box->GetOffPicture(), nullptr);
    EXPECT_EQ(box->GetOffPicture()->GetTextureHandle().Get(), nullptr);

    BeginCleared();
    box->Render();
    EndAndReadBack();
    for (const auto& [x, y] : {std::pair{81, 81}, {100, 100}, {118, 118}})
        EXPECT_EQ(Pixel(x, y), kWhite) << x << "," << y;
    for (const auto& [x, y] : {std::pair{78, 100}, {100, 122}, {10, 10}})
        EXPECT_EQ(Pixel(x, y), kBlack) << x << "," << y;
    const std::string log = testing::ReadFile(temp / "Log.txt");
    EXPECT_NE(log.find("Check box \"broken\": the picture \"Data\\Pictures\\Missing.png\" could not be loaded; it is "
                       "drawn without a texture."),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace OstrinEngine
