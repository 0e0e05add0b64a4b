// The entity manager frame by frame: its three passes, the render order and what re-sorts it,
// the focus stack, lookup by name, the dump, and entities destroyed at awkward moments (run these
// under the sanitized build: a pointer left behind is a use after free there).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MemoryTestSupport.h"
#include "UtilTestSupport.h"
#include "scene/Entity.h"
#include "scene/EntityManager.h"
#include "scene/RenderedEntity.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

std::vector<std::string> g_journal;

// An entity that writes what happens to it into the journal.
class CProbe : public CEntity {
public:
    explicit CProbe(std::string name, bool queue = true) {
        SetName(std::move(name));
        if (queue) CEntityManager::Enqueue(this);
    }
    ~CProbe() override {
        g_journal.push_back("delete " + GetName());
        if (onDelete) onDelete();
    }
    void Update(float) override {
        g_journal.push_back("update " + GetName());
        if (onUpdate) onUpdate();
    }
    void Render() override { g_journal.push_back("render " + GetName()); }
    void OnGainFocus() override {
        g_journal.push_back("gain " + GetName());
        if (onGain) onGain();
    }
    void OnLostFocus() override { g_journal.push_back("lose " + GetName()); }
    void OnRegister() override { g_journal.push_back("register " + GetName()); }

    std::function<void()> onUpdate;
    std::function<void()> onDelete;
    std::function<void()> onGain;
};

class EntityManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_journal.clear();
        testing::WriteFile(temp / "Log.txt", "");
        CLog::Instance().SetPath(temp / "Log.txt");
        manager = std::make_unique<CEntityManager>();
    }
    void TearDown() override {
        manager.reset();
        CEntityManager::DeleteHeldEntities();
        CLog::Instance().SetPath("");
    }
    // One frame's update, and what it journaled.
    std::vector<std::string> Frame() {
        g_journal.clear();
        manager->Update(0.01f);
        return g_journal;
    }
    std::vector<std::string> Draw() {
        g_journal.clear();
        manager->Render();
        return g_journal;
    }
    std::string LogText() const {
        std::string text = testing::ReadFile(temp / "Log.txt");
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }

    testing::TempFolder temp;
    std::unique_ptr<CEntityManager> manager;
};

using Lines = std::vector<std::string>;

TEST_F(EntityManagerTest, AnEntityMadeInFrameNIsUpdatedFromFrameNPlusOne) {
    auto* a = new CProbe("a");
    EXPECT_EQ(g_journal, Lines{"register a"});
    EXPECT_EQ(manager->FindEntityByName("a"), nullptr);  // still pending
    a->onUpdate = [] { new CProbe("b"); };
    EXPECT_EQ(Frame(), Lines{});  // frame N: taken in at its end
    EXPECT_EQ(manager->FindEntityByName("a"), a);
    EXPECT_TRUE(a->IsInRenderList());
    EXPECT_EQ(Frame(), (Lines{"update a", "register b"}));
    EXPECT_NE(manager->FindEntityByName("b"), nullptr);  // found from the end of the update on
    a->onUpdate = nullptr;
    EXPECT_EQ(Frame(), (Lines{"update a", "update b"}));
    // Drawn before it joins when Show refreshes it.
    auto* shown = new CProbe("shown");
    EXPECT_FALSE(shown->IsInRenderList());
    shown->Show();
    EXPECT_TRUE(shown->IsInRenderList());
    EXPECT_EQ(manager->GetPendingCount(), 1u);
}

TEST_F(EntityManagerTest, DestroyedEarlierInThePassIsSkippedLaterAndDeletedNextFrame) {
    auto* a = new CProbe("a");
    auto* b = new CProbe("b");
    auto* c = new CProbe("c");
    Frame();
    const CEntityHandle<CEntity> cHandle(c);  // a keeps c as its owners do: through a handle
    a->onUpdate = [&] {
        if (CEntity* target = cHandle.Get()) target->Destroy();
    };
    EXPECT_EQ(Frame(), (Lines{"update a", "update b"}));
    EXPECT_EQ(Frame(), (Lines{"delete c", "update a", "update b"}));
    // Made and destroyed in one frame: taken in at its end, deleted at the start of the next.
    a->onUpdate = [&] { (new CProbe("d"))->Destroy(); };
    EXPECT_EQ(Frame(), (Lines{"update a", "register d", "update b"}));
    a->onUpdate = nullptr;
    EXPECT_EQ(Frame(), (Lines{"delete d", "update a", "update b"}));
    EXPECT_EQ(manager->GetEntityCount(), 2u);
    (void)b;
}

TEST_F(EntityManagerTest, HiddenEntitiesUpdateAndPausedAncestorsStopTheirSubtree) {
    auto* root = new CProbe("root");
    auto* child = new CProbe("child");
    auto* grandchild = new CProbe("grandchild");
    auto* hidden = new CProbe("hidden");
    auto* inactive = new CProbe("inactive");
    child->AttachTo(root);
    grandchild->AttachTo(child);
    hidden->Hide();
    hidden->SetVisible(false);
    inactive->SetActive(false);
    Frame();
    EXPECT_EQ(Frame(), (Lines{"update root", "update child", "update grandchild", "update hidden"}));
    child->Stop();
    EXPECT_EQ(Frame(), (Lines{"update root", "update hidden"}));
    child->Go();
    root->Stop();
    EXPECT_EQ(Frame(), (Lines{"update hidden"}));
    EXPECT_FALSE(hidden->IsInRenderList());
    (void)inactive;
}

TEST_F(EntityManagerTest, RenderOrderIsLayerThenScreenZAndEqualKeysKeepTheirOrder) {
    auto* back = new CProbe("back");
    auto* front = new CProbe("front");
    auto* parent2 = new CProbe("parent2");
    auto* parent1 = new CProbe("parent1");
    auto* under2 = new CProbe("under2");
    auto* under1 = new CProbe("under1");
    back->SetLayer(1);
    front->SetLayer(5);
    parent2->SetLayer(2);
    parent1->SetLayer(1);
    parent1->SetZ(50);
    under2->AttachTo(parent2);
    under1->AttachTo(parent1);
    under2->SetZ(-100);  // the parents' layers decide, whatever the Z
    under1->SetZ(100);
    Frame();
    EXPECT_EQ(Draw(), (Lines{"render back", "render parent1", "render under1", "render under2", "render parent2",
                             "render front"}));
    // More than 32 entities with equal keys keep the order in which they joined.
    std::vector<CProbe*> same;
    for (int i = 0; i < 40; ++i) {
        same.push_back(new CProbe("s" + std::to_string(i)));
        same.back()->SetLayer(9);
    }
    Frame();
    const Lines drawn = Draw();
    ASSERT_EQ(drawn.size(), 46u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(drawn[6 + i], "render s" + std::to_string(i));
}

TEST_F(EntityManagerTest, OnlyJoiningTheListAndZOrLayerChangesResort) {
    auto* a = new CProbe("a");
    auto* b = new CProbe("b");
    auto* p = new CProbe("p");
    a->SetZ(1);
    b->SetZ(2);
    p->SetLayer(0.5f);
    Frame();
    EXPECT_EQ(Draw(), (Lines{"render a", "render b", "render p"}));
    EXPECT_FALSE(manager->IsResortFlagRaised());
    // Attaching a listed entity changes its effective layer but does not resort: a stays first
    // although it now belongs after p.
    a->AttachTo(p);
    EXPECT_FALSE(manager->IsResortFlagRaised());
    EXPECT_EQ(Draw(), (Lines{"render a", "render b", "render p"}));

    struct Change {
        const char* name;
        std::function<void()> change;
        bool resorts;
    };
    const Change changes[] = {
        {"position", [&] { a->SetXY(500, 500); }, false},
        {"angle", [&] { a->SetAngle(1); }, false},
        {"scale", [&] { a->SetScale(3); }, false},
        {"opacity", [&] { a->SetOpacity(0.1f); }, false},
        {"leave the list", [&] { b->Hide(); }, false},
        {"join the list", [&] { b->Show(); }, true},
        {"Z", [&] { a->SetZ(0); }, true},
        {"screen Z", [&] { a->SetScrZ(7); }, true},
        {"layer", [&] { b->SetLayer(4); }, true},
    };
    for (const Change& c : changes) {
        c.change();
        EXPECT_EQ(manager->IsResortFlagRaised(), c.resorts) << c.name;
        Draw();
        EXPECT_FALSE(manager->IsResortFlagRaised()) << c.name;
    }
    EXPECT_EQ(Draw(), (Lines{"render p", "render a", "render b"}));
}

TEST_F(EntityManagerTest, TheRenderListFollowsHiddenAncestorsWhereverAnEntityMoves) {
    // root -> listed, and root -> hidden -> invisible; the moving entity has a child.
    auto* root = new CProbe("root");
    auto* listed = new CProbe("listed");
    auto* hidden = new CProbe("hidden");
    auto* invisible = new CProbe("invisible");
    auto* moving = new CProbe("moving");
    auto* child = new CProbe("child");
    listed->AttachTo(root);
    hidden->AttachTo(root);
    invisible->AttachTo(hidden);
    child->AttachTo(moving);
    hidden->Hide();
    invisible->SetVisible(false);
    Frame();
    const std::vector<CProbe*> all = {root, listed, hidden, invisible, moving, child};

    struct Step {
        const char* name;
        std::function<void()> change;
        bool drawn;  // the moving entity and its child
    };
    const Step steps[] = {
        {"below a listed parent", [&] { moving->AttachTo(listed); }, true},
        {"below an invisible one under a hidden one", [&] { moving->AttachTo(invisible); }, false},
        {"the hidden ancestor shown", [&] { hidden->Show(); }, true},
        {"the parent's parent hidden again", [&] { hidden->Hide(); }, false},
        {"back below the listed parent", [&] { moving->AttachTo(listed); }, true},
        {"the listed parent hidden", [&] { listed->Hide(); }, false},
        {"below the root, which is listed", [&] { moving->AttachTo(root); }, true},
        {"hidden itself", [&] { moving->Hide(); }, false},
        {"hidden, below a listed parent", [&] { moving->AttachTo(root); }, false},
        {"shown", [&] { moving->Show(); }, true},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(moving->IsInRenderList(), step.drawn) << step.name;
        EXPECT_EQ(child->IsInRenderList(), step.drawn) << step.name;
        for (const CProbe* probe : all)
            EXPECT_EQ(probe->IsInRenderList(), probe->IsVisible()) << step.name << ": " << probe->GetName();
    }
}

TEST_F(EntityManagerTest, FocusHandOver) {
    auto* s1 = new CProbe("s1");
    auto* s2 = new CProbe("s2");
    auto* s3 = new CProbe("s3");
    Frame();
    g_journal.clear();
    manager->SetFocusTo(s1);
    manager->SetFocusTo(s2);
    EXPECT_EQ(g_journal, (Lines{"gain s1", "lose s1", "gain s2"}));

    g_journal.clear();
    manager->ReleaseFocus(s1);  // not the top: told anyway, the top keeps the focus
    EXPECT_EQ(g_journal, Lines{"lose s1"});
    EXPECT_EQ(manager->GetFocusStack(), std::vector<CEntity*>{s2});

    g_journal.clear();
    manager->ReleaseFocus(s3);  // not on the stack
    EXPECT_EQ(g_journal, Lines{"lose s3"});

    g_journal.clear();
    manager->SetFocusTo(s2);  // twice on the stack: two releases
    manager->ReleaseFocus(s2);
    EXPECT_EQ(manager->GetFocused(), s2);
    manager->ReleaseFocus(s2);
    EXPECT_EQ(manager->GetFocused(), nullptr);
    EXPECT_EQ(g_journal, (Lines{"lose s2", "gain s2", "lose s2", "gain s2", "lose s2"}));

    g_journal.clear();
    manager->ReleaseFocus(s1);  // empty stack: nothing at all
    EXPECT_EQ(g_journal, Lines{});

    // Destroying the top hands the focus on at the next update; one further down goes silently.
    manager->SetFocusTo(s1);
    manager->SetFocusTo(s2);
    manager->SetFocusTo(s3);
    s3->Destroy();
    s1->Destroy();
    EXPECT_EQ(Frame(), (Lines{"delete s1", "gain s2", "delete s3", "update s2"}));
    EXPECT_EQ(manager->GetFocusStack(), std::vector<CEntity*>{s2});
}

TEST_F(EntityManagerTest, TheDeletionPassTakesEveryDeadEntityOutBeforeItsFirstDestructor) {
    // What a script reaches from a destructor or a focus hand-over: entities by name, the stack.
    const auto reach = [this] {
        std::string line = "finds";
        for (const char* name : {"a", "b", "c", "d", "e"})
            if (manager->FindEntityByName(name)) line += std::string(" ") + name;
        line += ", focus";
        for (const CEntity* entity : manager->GetFocusStack()) line += " " + entity->GetName();
        g_journal.push_back(line);
    };
    std::vector<CProbe*> probes;
    for (const char* name : {"a", "b", "c", "d", "e"}) probes.push_back(new CProbe(name));
    CProbe *a = probes[0], *b = probes[1], *c = probes[2], *d = probes[3];
    Frame();
    manager->SetFocusTo(c);
    manager->SetFocusTo(d);
    for (CProbe* probe : probes) probe->onDelete = probe->onGain = reach;
    // b's destructor destroys e, which goes in the same pass, after the entities dead before.
    const CEntityHandle<CEntity> e(probes[4]);
    b->onDelete = [&] {
        reach();
        e->Destroy();
    };
    a->Destroy();
    b->Destroy();
    d->Destroy();
    EXPECT_EQ(Frame(), (Lines{"delete a", "finds c e, focus c",  //
                              "delete b", "finds c e, focus c",  //
                              "gain c", "finds c e, focus c",    // where d, which held the focus, goes
                              "delete d", "finds c e, focus c",  //
                              "delete e", "finds c, focus c",    //
                              "update c"}));
    EXPECT_EQ(manager->GetRenderList(), std::vector<CEntity*>{c});
    EXPECT_EQ(manager->GetFocusStack(), std::vector<CEntity*>{c});
    EXPECT_EQ(manager->GetEntityCount(), 1u);
    c->onDelete = c->onGain = nullptr;
}

// The deletion pass walks the entities in the order they joined: what a destructor destroys
// ahead of the walk goes in the same pass, what lies behind it waits for the next.
TEST_F(EntityManagerTest, ADestructorsVictimGoesInThisPassWhenAheadOfTheWalkElseInTheNext) {
    std::vector<CProbe*> probes;
    for (const char* name : {"a", "b", "c", "d"}) probes.push_back(new CProbe(name));
    Frame();
    const CEntityHandle<CEntity> a(probes[0]), d(probes[3]);
    probes[1]->onDelete = [&] {
        a->Destroy();  // behind the walk
        d->Destroy();  // ahead of it
    };
    probes[1]->Destroy();
    EXPECT_EQ(Frame(), (Lines{"delete b", "delete d", "update c"}));
    ASSERT_TRUE(a.Get()) << "a waits for the next pass";
    EXPECT_EQ(manager->GetEntityCount(), 2u);
    EXPECT_EQ(Frame(), (Lines{"delete a", "update c"}));
    EXPECT_FALSE(a.Get());
    EXPECT_EQ(manager->GetEntityCount(), 1u);
}

TEST_F(EntityManagerTest, TheDeletionPassDeletesInTheOrderEntitiesJoinedWhateverTheOrderTheyWereDestroyedIn) {
    // Made before the manager and destroyed while waiting for it: one queued, one adopted.
    manager.reset();
    auto* early = new CProbe("early");
    auto* earlyLoose = new CProbe("earlyLoose", false);
    CEntityManager::Adopt(earlyLoose);
    early->Destroy();
    earlyLoose->Destroy();
    manager = std::make_unique<CEntityManager>();
    std::map<std::string, CEntityHandle<CEntity>> probes;
    // Queued: elder (later q3's child), q1..q4, child (q1's); then adopted a1..a3 and a pending p1.
    for (const char* name : {"elder", "q1", "q2", "q3", "q4", "child"}) probes[name] = CEntityHandle<CEntity>(new CProbe(name));
    EXPECT_EQ(Frame(), Lines{"delete earlyLoose"});  // adopted at once; early joins now
    for (const char* name : {"a1", "a2", "a3"}) {
        auto* probe = new CProbe(name, false);
        CEntityManager::Adopt(probe);
        probes[name] = CEntityHandle<CEntity>(probe);
    }
    probes["p1"] = CEntityHandle<CEntity>(new CProbe("p1"));
    const auto find = [&probes](const std::string& name) { return probes.at(name).Get(); };
    find("elder")->AttachTo(find("q3"));
    find("child")->AttachTo(find("q1"));
    for (const char* name : {"q1", "q4", "q2"}) manager->SetFocusTo(find(name));

    struct Case {
        const char* what;
        std::vector<std::string> destroyed;  // in this order, before the frame
        Lines frame;
    };
    const Case cases[] = {
        {"the one that waited; a pending one joins", {"p1"},
         {"delete early", "update elder", "update q1", "update q2", "update q3", "update q4", "update child"}},
        {"backwards, the focus holder among them", {"a3", "q4", "a1", "q2"},
         {"gain q1", "delete q2", "delete q4", "delete p1", "delete a1", "delete a3", "update elder", "update q1",
          "update q3", "update child"}},
        {"a parent and its elder child, an adopted one", {"a2", "q3"},
         {"delete elder", "delete q3", "delete a2", "update q1", "update child"}},
        {"a parent and its younger child", {"q1"}, {"delete q1", "delete child"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : c.destroyed) find(name)->Destroy();
        EXPECT_EQ(Frame(), c.frame);
    }
    for (const auto& [name, handle] : probes) EXPECT_EQ(handle.Get(), nullptr) << name;
    EXPECT_EQ(manager->GetEntityCount(), 0u);
    EXPECT_TRUE(manager->GetRenderList().empty());
    EXPECT_TRUE(manager->GetFocusStack().empty());
    EXPECT_EQ(Frame(), Lines{});
}

TEST_F(EntityManagerTest, AwkwardDestruction) {
    // Pushed twice, focused, destroyed: no entry survives, and the one below gains the focus once.
    auto* base = new CProbe("base");
    auto* twice = new CProbe("twice");
    Frame();
    manager->SetFocusTo(base);
    manager->SetFocusTo(twice);
    manager->SetFocusTo(base);
    manager->SetFocusTo(twice);
    twice->Destroy();
    twice->Destroy();
    EXPECT_EQ(Frame(), (Lines{"gain base", "delete twice", "update base"}));
    EXPECT_EQ(manager->GetFocusStack(), (std::vector<CEntity*>{base, base}));

    // A parent and its child destroyed in one frame, in both orders of creation.
    auto* parent = new CProbe("parent");
    auto* child = new CProbe("child");
    auto* elder = new CProbe("elder");
    child->AttachTo(parent);
    auto* orphanParent = new CProbe("orphanParent");
    elder->AttachTo(orphanParent);
    CEntityHandle<CEntity> childHandle(child);
    Frame();
    parent->Destroy();
    orphanParent->Destroy();
    EXPECT_EQ(Frame(), (Lines{"delete parent", "delete child", "delete elder", "delete orphanParent", "update base"}));
    EXPECT_EQ(childHandle.Get(), nullptr);
    EXPECT_EQ(manager->GetRenderList(), std::vector<CEntity*>{base});

    // Deleted directly (an owner that took it over) while listed and focused.
    auto* taken = new CProbe("taken");
    manager->RemoveFromPending(taken);
    taken->Show();  // no manager list holds it, but it draws
    manager->SetFocusTo(taken);
    delete taken;
    EXPECT_EQ(manager->GetFocusStack(), (std::vector<CEntity*>{base, base}));
    EXPECT_EQ(Draw(), Lines{"render base"});

    // Not queued: never updated nor found, deleted when destroyed.
    CRenderedEntity* loose = CreateRenderedEntity();
    loose->SetName("loose");
    loose->AttachTo(base);
    CEntityHandle<CRenderedEntity> looseHandle(loose);
    Frame();
    EXPECT_EQ(manager->FindEntityByName("base.loose"), nullptr);
    EXPECT_TRUE(loose->IsInRenderList());
    loose->Destroy();
    Frame();
    EXPECT_EQ(looseHandle.Get(), nullptr);
    EXPECT_TRUE(base->GetChildren().empty());
}

TEST_F(EntityManagerTest, EntitiesMadeBeforeTheManagerJoinItWhenItExists) {
    manager.reset();
    g_journal.clear();
    auto* early = new CProbe("early");
    CRenderedEntity* loose = CreateRenderedEntity();
    CEntityHandle<CRenderedEntity> looseHandle(loose);
    EXPECT_EQ(g_journal, Lines{});
    manager = std::make_unique<CEntityManager>();
    EXPECT_EQ(g_journal, Lines{"register early"});
    Frame();
    EXPECT_EQ(manager->FindEntityByName("early"), early);
    EXPECT_EQ(Frame(), Lines{"update early"});
    manager.reset();  // deletes both
    EXPECT_EQ(looseHandle.Get(), nullptr);
    EXPECT_NE(LogText().find("An entity made before the entity manager waits for it."), std::string::npos);

    // Without a manager ever: deleted with the held ones.
    auto* orphan = new CProbe("orphan");
    CEntityHandle<CEntity> orphanHandle(orphan);
    CEntityManager::DeleteHeldEntities();
    EXPECT_EQ(orphanHandle.Get(), nullptr);
}

TEST_F(EntityManagerTest, TeardownDeletesEveryOwnedEntityWhateverItsFlags) {
    auto* a = new CProbe("a");
    Frame();
    auto* pending = new CProbe("pending");
    auto* b = new CProbe("b");
    manager->SetFocusTo(a);
    a->Destroy();
    b->Hide();
    (void)pending;
    g_journal.clear();
    manager.reset();
    EXPECT_EQ(g_journal, (Lines{"delete a", "delete pending", "delete b"}));
}

TEST_F(EntityManagerTest, FindAndDestroyByFullName) {
    auto* a = new CProbe("a");
    auto* b = new CProbe("b");
    auto* c = new CProbe("c");
    auto* twin = new CProbe("a");
    b->AttachTo(a);
    c->AttachTo(b);
    Frame();
    EXPECT_EQ(manager->FindEntityByName(""), nullptr);
    EXPECT_EQ(manager->FindEntityByName("a"), a);  // the first of two
    EXPECT_EQ(manager->FindEntityByName("a.b.c"), c);
    EXPECT_EQ(manager->FindEntityByName("A.b.c"), nullptr);
    EXPECT_EQ(manager->FindEntityByName("b"), nullptr);
    manager->DestroyEntityByName("a.b");
    EXPECT_TRUE(b->IsDestroyed() && c->IsDestroyed());
    EXPECT_FALSE(a->IsDestroyed());
    manager->DestroyEntity(twin);
    EXPECT_TRUE(twin->IsDestroyed());
}

TEST_F(EntityManagerTest, DumpWritesTheTreeWithHighlightsAndDepthMarks) {
    auto* root = new CProbe("playarea");
    auto* late = new CProbe("zoomlayer");
    auto* early = new CProbe("");
    late->AttachTo(root);
    early->AttachTo(root);
    root->SetLayer(3);
    late->SetZ(2);
    early->SetZ(-1.5f);
    Frame();
    EXPECT_EQ(CEntityManager::DumpLine(late, 1),
              ". .  <em style=\"background-color:#ffaaff\">zoom</em><em style=\"background-color:#aaffff\">layer</em>"
              "<FONT color=\"RoyalBlue\"> [OstrinEngine::(anonymous namespace)::CProbe]</FONT>"
              "<FONT color=\"DarkCyan\"> Layer: 3 ; scrZ: 2</FONT>\n");
    manager->DumpEntities();
    const std::string log = LogText();
    const size_t title = log.find("Info: Entities:\n");
    const size_t rootLine = log.find("Info: play<em style=\"background-color:#ffff88\">area</em><FONT");
    const size_t earlyLine = log.find("Info: . .  [anonimous]<FONT");
    const size_t lateLine = log.find("Info: . .  <em");
    ASSERT_NE(title, std::string::npos) << log;
    ASSERT_NE(rootLine, std::string::npos) << log;
    ASSERT_NE(earlyLine, std::string::npos) << log;
    ASSERT_NE(lateLine, std::string::npos) << log;
    EXPECT_LT(title, rootLine);
    EXPECT_LT(rootLine, earlyLine);  // children by screen Z
    EXPECT_LT(earlyLine, lateLine);
    EXPECT_NE(log.find("Layer: 3 ; scrZ: -1.5</FONT>"), std::string::npos) << log;
}

// Draws by writing its number into a list made beforehand: drawing asks for no memory.
class CCountedDrawing : public CEntity {
public:
    static constexpr int kCount = 50000;
    static int drawn[kCount];
    static int drawnCount;

    explicit CCountedDrawing(int number) : number_(number) { CEntityManager::Enqueue(this); }
    void Render() override {
        if (drawnCount < kCount) drawn[drawnCount++] = number_;
    }

private:
    int number_;
};
int CCountedDrawing::drawn[CCountedDrawing::kCount];
int CCountedDrawing::drawnCount = 0;

// The process's address space limited to what it holds and filled up to the limit, so that
// every request the frame makes from now on is refused; lifted by Release.
class UsedUpMemory {
public:
    UsedUpMemory() {
        getrlimit(RLIMIT_AS, &kept_);
        const int64_t holds = testing::ProcessStatusBytes("VmSize");
        rlimit limited = kept_;
        limited.rlim_cur = static_cast<rlim_t>(holds) + (8u << 20);
        if (holds <= 0 || setrlimit(RLIMIT_AS, &limited) != 0) std::_Exit(10);
        for (size_t size : {size_t{64} << 10, size_t{4} << 10, size_t{256}})
            while (count_ < kBlocks)
                if (void* block = std::malloc(size)) {
                    blocks_[count_++] = block;
                } else {
                    break;
                }
        if (count_ == kBlocks) std::_Exit(11);
        // Less than the sort's keys would take.
        if (std::malloc(size_t{1} << 19) != nullptr) std::_Exit(12);
    }
    void Release() {
        for (size_t i = 0; i < count_; ++i) std::free(blocks_[i]);
        count_ = 0;
        setrlimit(RLIMIT_AS, &kept_);
    }

private:
    static constexpr size_t kBlocks = 1u << 16;
    void* blocks_[kBlocks];
    size_t count_ = 0;
    rlimit kept_{};
};

// Drawn in order, or the process ends with a status that says which frame failed.
void ExpectDrawnInOrder(CEntityManager& manager, bool reversed, int failure) {
    CCountedDrawing::drawnCount = 0;
    try {
        manager.Render();
    } catch (...) {
        std::_Exit(failure);
    }
    if (CCountedDrawing::drawnCount != CCountedDrawing::kCount) std::_Exit(failure + 1);
    for (int i = 0; i < CCountedDrawing::kCount; ++i)
        if (CCountedDrawing::drawn[i] != (reversed ? CCountedDrawing::kCount - 1 - i : i)) std::_Exit(failure + 2);
}

// A script made its entities and then used every byte the process may have: the update that
// takes them in and the sort of the render list are refused memory, and frames still draw every
// entity in order; once memory is back, they go on as ever.
void FramesWithTheMemoryUsedUp(CEntityManager& manager) {
    std::vector<CCountedDrawing*> entities;
    for (int i = 0; i < CCountedDrawing::kCount; ++i) {
        entities.push_back(new CCountedDrawing(i));
        entities.back()->SetZ(static_cast<float>(CCountedDrawing::kCount - i));
    }
    auto* memory = new UsedUpMemory;
    try {
        manager.Update(0.01f);
    } catch (...) {
        std::_Exit(15);
    }
    ExpectDrawnInOrder(manager, true, 20);
    for (int i = 0; i < CCountedDrawing::kCount; ++i) entities[static_cast<size_t>(i)]->SetZ(static_cast<float>(i));
    ExpectDrawnInOrder(manager, false, 30);
    memory->Release();
    for (int i = 0; i < CCountedDrawing::kCount; ++i)
        entities[static_cast<size_t>(i)]->SetZ(static_cast<float>(CCountedDrawing::kCount - i));
    ExpectDrawnInOrder(manager, true, 40);
    std::_Exit(0);
}

TEST_F(EntityManagerTest, FramesWithTheMemoryUsedUpDrawEveryEntityInOrderAndGoOn) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator aborts under an address-space limit, before the engine can answer";
#endif
    EXPECT_EXIT(FramesWithTheMemoryUsedUp(*manager), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace OstrinEngine
