// bench_scene_tree [SECTION [SMALL LARGE]]: the entity tree's costs that grow with its shape, each
// at two sizes side by side so that the growth shows.
//   chain     every entity attached to the one made before it, as scripts make rendered entities
//             (adopted: never updated): building it, then the first frame (the render's sort)
//   queued    the same chain of queued entities, which the first update takes in
//   children  DestroyChildren on a parent of many children, then the update that deletes them
// Without arguments every section runs, chains of 2500 and 20000 links, 50000 and 200000
// children. No graphics device: the entities draw nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "scene/Entity.h"
#include "scene/EntityManager.h"
#include "scene/RenderedEntity.h"
#include "util/Log.h"

using namespace OstrinEngine;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds that `step` took.
double Time(const std::function<void()>& step) {
    const auto start = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Times {
    double first = 0, second = 0;  // the two steps of a section
};

// Layer 0 throughout, so that every effective layer comes from the root; the Z steps go up and
// down, so that the sort has work to do.
Times Chain(int links, const std::function<CEntity*()>& make) {
    CEntityManager manager;
    Times times;
    times.first = Time([&] {
        CEntity* previous = make();
        for (int i = 1; i < links; ++i) {
            CEntity* entity = make();
            entity->SetZ(static_cast<float>((i * 7919) % 13 - 6));
            entity->AttachTo(previous);
            previous = entity;
        }
    });
    times.second = Time([&] {
        manager.Update(0.01f);
        manager.Render();
    });
    benchmark::DoNotOptimize(manager.GetRenderList().data());
    return times;
}

CEntity* Queued() {
    auto* entity = new CEntity();
    CEntityManager::Enqueue(entity);
    return entity;
}

Times DestroyChildren(int children) {
    CEntityManager manager;
    CEntity* parent = Queued();
    for (int i = 0; i < children; ++i) Queued()->AttachTo(parent);
    manager.Update(0.01f);
    manager.Render();
    Times times;
    times.first = Time([&] { parent->DestroyChildren(); });
    times.second = Time([&] { manager.Update(0.01f); });
    benchmark::DoNotOptimize(manager.GetEntityCount());
    return times;
}

void Print(const char* title, const char* unit, const int sizes[2], const Times times[2]) {
    std::printf("%-44s %10s %12s %14s\n", title, "first ms", "second ms", "us per item");
    for (int i = 0; i < 2; ++i)
        std::printf("  %7d %-34s %10.1f %12.1f %14.3f\n", sizes[i], unit, times[i].first, times[i].second,
                    1000.0 * (times[i].first + times[i].second) / sizes[i]);
    const double growth = (times[1].first + times[1].second) / (times[0].first + times[0].second);
    std::printf("  growth x%.1f for x%.1f the %s\n", growth, static_cast<double>(sizes[1]) / sizes[0], unit);
}

void Run(const std::string& section, const int sizes[2]) {
    Times times[2];
    if (section == "chain") {
        for (int i = 0; i < 2; ++i) times[i] = Chain(sizes[i], [] { return CreateRenderedEntity(); });
        Print("chain of rendered entities: build, frame", "links", sizes, times);
    } else if (section == "queued") {
        for (int i = 0; i < 2; ++i) times[i] = Chain(sizes[i], &Queued);
        Print("chain of queued entities: build, frame", "links", sizes, times);
    } else if (section == "children") {
        for (int i = 0; i < 2; ++i) times[i] = DestroyChildren(sizes[i]);
        Print("DestroyChildren: the call, the deletion", "children", sizes, times);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s [chain|queued|children [SMALL LARGE]]\n", argv[0]);
        return 2;
    }
    const std::string run = std::string(P_tmpdir) + "/bench_scene_tree-" + std::to_string(getpid());
    std::filesystem::create_directories(run);
    CLog::Instance().SetPath(run + "/Log.txt");

    struct Section {
        const char* name;
        int small, large;
    };
    const Section sections[] = {{"chain", 2500, 20000}, {"queued", 2500, 20000}, {"children", 50000, 200000}};
    for (const Section& section : sections) {
        if (argc > 1 && section.name != std::string(argv[1])) continue;
        const int sizes[2] = {argc == 4 ? std::atoi(argv[2]) : section.small,
                              argc == 4 ? std::atoi(argv[3]) : section.large};
        Run(section.name, sizes);
    }

    CLog::Instance().SetPath("");
    std::filesystem::remove_all(run);
    return 0;
}
