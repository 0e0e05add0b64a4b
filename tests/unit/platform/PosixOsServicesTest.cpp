/*
 * Drives the POSIX services against a temporary home folder and a temporary system root, which
 * holds proc, etc, sys and var trees written by each test. Special folders come from HOME, the XDG
 * variables and user-dirs.dirs, and they are created on request. File calls resolve their case
 * through the path resolver. System facts are parsed from the fake files, and registry values
 * persist in an escaped INI-style text file. ScopedEnv objects set or unset variables for one
 * scope, so a later one overrides an earlier one until it goes out of scope.
 */
#include "platform/posix/PosixOsServices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "UtilTestSupport.h"
#include "platform/posix/RegistryStore.h"

namespace OstrinEngine {
namespace {

using platform::PosixOsServices;
using platform::SpecialFolder;
using testing::ReadFile;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::WriteFile;

namespace fs = std::filesystem;

// A home of its own and no XDG variables from the machine running the tests.
class PosixOsServicesTest : public ::testing::Test {
protected:
    // Members are built in declaration order. This folder must exist before homeEnv reads its
    // path, and system must exist before os is built on it.
    TempFolder home;
    ScopedEnv homeEnv{"HOME", home.Path()};
    ScopedEnv dataEnv{"XDG_DATA_HOME", std::nullopt};
    ScopedEnv stateEnv{"XDG_STATE_HOME", std::nullopt};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", std::nullopt};
    TempFolder system;
    // Every /proc, /etc, /sys and /var path the services read or create lies under this root
    // rather than the machine's own.
    PosixOsServices os{system.Path()};
};

TEST_F(PosixOsServicesTest, SpecialFoldersFollowXdgAndAreCreated) {
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::RoamingAppData), home / ".local/share");
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::LocalAppData), home / ".local/state");
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::Documents), home / "Documents");
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::Music), home / "Music");
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::Pictures), home / "Pictures");
    // The shared folder lies under the system root, not under home.
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::CommonAppData), system / "var/lib/ostrin");
    for (const char* made : {".local/share", ".local/state", "Documents", "Music", "Pictures"}) {
        EXPECT_TRUE(fs::is_directory(home / made)) << made;
    }
    EXPECT_TRUE(fs::is_directory(system / "var/lib/ostrin"));

    // Absolute XDG values replace the defaults. These variables stay set until the end of the
    // test.
    ScopedEnv data("XDG_DATA_HOME", home / "data");
    ScopedEnv state("XDG_STATE_HOME", home / "state");
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::RoamingAppData), home / "data");
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::LocalAppData), home / "state");
    {
        // The XDG rules ignore relative values.
        ScopedEnv relative("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::RoamingAppData), home / ".local/share");
    }

    ScopedEnv config("XDG_CONFIG_HOME", home / "config");
    // Three kinds of entry: one written with $HOME, which is expanded; one absolute, which is
    // taken as written; and a relative Music entry, which is ignored and falls back to the
    // default.
    WriteFile(home / "config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
              "XDG_PICTURES_DIR=\"" + home.Path() + "/Bilder\"\nXDG_MUSIC_DIR=\"relative\"\n");
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::Documents), home / "Dokumente");
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::Pictures), home / "Bilder");
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::Music), home / "Music");

    // A folder that cannot be made is no folder.
    WriteFile(home / "blocked", "file");
    // home/blocked is a regular file, so blocked/data cannot be created and the result is an empty
    // string.
    ScopedEnv blocked("XDG_DATA_HOME", home / "blocked/data");
    EXPECT_EQ(os.SpecialFolderPath(SpecialFolder::RoamingAppData), "");
}

TEST_F(PosixOsServicesTest, FilesGoThroughThePathResolver) {
    fs::create_directories(home / "Saves");
    // The existing folder keeps its real spelling "Saves"; the missing file keeps the spelling
    // given.
    EXPECT_EQ(os.ResolvePath(home.Path() + "\\SAVES\\Players.xml"), home / "Saves/Players.xml");
    // The parent resolves to the existing Saves folder, and only the last level is created.
    EXPECT_TRUE(os.CreateFolder(home.Path() + "\\saves\\Profiles"));
    EXPECT_TRUE(fs::is_directory(home / "Saves/Profiles"));
    EXPECT_TRUE(os.CreateFolder(home.Path() + "\\Saves\\Profiles")) << "an existing folder is success";
    EXPECT_FALSE(os.CreateFolder(home.Path() + "\\Missing\\Deeper")) << "one level at a time";
    WriteFile(home / "Saves/Old.xml", "x");
    // The name is matched case-insensitively; once it is deleted, the second attempt fails.
    EXPECT_TRUE(os.DeleteFile(home.Path() + "\\saves\\old.XML"));
    EXPECT_FALSE(fs::exists(home / "Saves/Old.xml"));
    EXPECT_FALSE(os.DeleteFile(home.Path() + "\\saves\\old.XML"));
}

TEST_F(PosixOsServicesTest, DescribesTheSystemFromProcAndEtc) {
    WriteFile(system / "proc/cpuinfo",
              "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
              "cpu MHz\t\t: 2593.906\n\nprocessor\t: 1\nmodel name\t: second\ncpu MHz\t\t: 800.000\n");
    WriteFile(system / "proc/meminfo",
              "MemTotal:       16384000 kB\nMemFree:          100000 kB\nMemAvailable:    8192000 kB\n"
              "SwapTotal:       2048000 kB\n");
    WriteFile(system / "etc/os-release", "NAME=\"Test\"\nPRETTY_NAME=\"Test Linux 1 \\\"Fixture\\\"\"\nID=test\n");

    // Only the first processor block supplies the model name and frequency.
    EXPECT_EQ(os.CpuIdentifier(), "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz");
    // 2593.906 rounds to the nearest megahertz, which gives 2594 rather than 2593.
    EXPECT_EQ(os.CpuMegahertz(), 2594);
    const platform::MemoryStatus memory = os.Memory();
    EXPECT_DOUBLE_EQ(memory.totalPhysical, 16384000.0 * 1024);
    // Available memory comes from MemAvailable, not MemFree. Values in kB are multiplied by 1024.
    EXPECT_DOUBLE_EQ(memory.availablePhysical, 8192000.0 * 1024);
    EXPECT_DOUBLE_EQ(memory.totalPageFile, (16384000.0 + 2048000.0) * 1024) << "memory plus swap";
    const std::string description = os.OsDescription();
    // The escaped quotes in PRETTY_NAME come back unescaped, and the kernel text follows after ",
    // Linux ".
    EXPECT_EQ(description.rfind("Test Linux 1 \"Fixture\", Linux ", 0), 0u) << description;
    WriteFile(system / "proc/meminfo", "MemTotal:        4096000 kB\nMemFree:          100000 kB\n");
    EXPECT_DOUBLE_EQ(os.Memory().totalPageFile, 4096000.0 * 1024) << "no swap: memory alone";

    // Without the files: the kernel still names itself, the rest is empty.
    PosixOsServices bare((system / "nothing"));
    // With a root that has no files, every parsed value falls back to empty or zero.
    EXPECT_EQ(bare.CpuIdentifier(), "");
    EXPECT_EQ(bare.CpuMegahertz(), 0);
    EXPECT_EQ(bare.Memory().totalPhysical, 0.0);
    EXPECT_EQ(bare.OsDescription().rfind("Linux ", 0), 0u);
}

TEST_F(PosixOsServicesTest, SystemLanguageComesFromTheLocale) {
    ScopedEnv all("LC_ALL", std::nullopt);
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    // LANG decides while LC_ALL is unset.
    EXPECT_EQ(os.SystemLanguage(), "de_DE.UTF-8");
    // LC_ALL takes precedence over LANG.
    ScopedEnv overriding("LC_ALL", "fr_FR.UTF-8");
    EXPECT_EQ(os.SystemLanguage(), "fr_FR.UTF-8");
}

TEST_F(PosixOsServicesTest, PowerStatusFromPowerSupplies) {
    struct Supply {
        std::string name, type, online, capacity, status, scope;
    };
    struct Case {
        std::string what;
        std::vector<Supply> supplies;
        int expected;
    };
    // -2 means no system battery counts, -1 means mains power or charging, and any other value is
    // a battery percentage. Two discharging batteries at 40 and 60 give 50, and a battery whose
    // scope is Device is ignored.
    const Case cases[] = {
        {"no supplies", {}, -2},
        {"mains online", {{"AC", "Mains", "1", "", "", ""}, {"BAT0", "Battery", "", "57", "Charging", ""}}, -1},
        {"on battery", {{"AC", "Mains", "0", "", "", ""}, {"BAT0", "Battery", "", "57", "Discharging", ""}}, 57},
        {"two batteries", {{"BAT0", "Battery", "", "40", "Discharging", ""}, {"BAT1", "Battery", "", "60", "Discharging", ""}}, 50},
        {"charging without a mains entry", {{"BAT0", "Battery", "", "80", "Charging", ""}}, -1},
        {"a mouse battery only", {{"hidpp_battery_0", "Battery", "", "90", "Discharging", "Device"}}, -2},
        {"mains offline, no battery", {{"AC", "Mains", "0", "", "", ""}}, -2},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh root, so supplies never carry over between cases.
        TempFolder root;
        fs::create_directories(root / "sys/class/power_supply");
        for (const Supply& s : c.supplies) {
            const std::string dir = root / ("sys/class/power_supply/" + s.name);
            WriteFile(dir + "/type", s.type + "\n");
            // Attribute files are written only for non-empty fields, which tests supplies that
            // lack them.
            if (!s.online.empty()) WriteFile(dir + "/online", s.online + "\n");
            if (!s.capacity.empty()) WriteFile(dir + "/capacity", s.capacity + "\n");
            if (!s.status.empty()) WriteFile(dir + "/status", s.status + "\n");
            if (!s.scope.empty()) WriteFile(dir + "/scope", s.scope + "\n");
        }
        EXPECT_EQ(PosixOsServices(root.Path()).PowerStatus(), c.expected) << c.what;
    }
    // A root with no power_supply folder at all also gives -2.
    EXPECT_EQ(PosixOsServices(system / "none").PowerStatus(), -2);
}

TEST_F(PosixOsServicesTest, RegistryValuesLiveInATextStore) {
    ScopedEnv config("XDG_CONFIG_HOME", home / "config");
    const std::string file = home / "config/ostrin/registry.ini";
    // The store file lies under XDG_CONFIG_HOME in an ostrin folder.
    EXPECT_EQ(os.RegistryFilePath(), file);

    bool created = false;
    ASSERT_TRUE(os.RegistrySetString("Control Panel\\Desktop", "SCRNSAVE.EXE", "/games/saver.scr", &created));
    EXPECT_TRUE(created);
    // created reports whether the key was new. A different value name under the same key, in other
    // case, leaves it false.
    EXPECT_TRUE(os.RegistrySetString("control panel\\desktop", "Other", "x", &created));
    EXPECT_FALSE(created) << "sub keys match without regard to case";
    // The value name matches case-insensitively: the stored line keeps SCRNSAVE.EXE and takes the
    // new value.
    EXPECT_TRUE(os.RegistrySetString("Control Panel\\Desktop", "scrnsave.exe", "/games/new.scr", &created));

    const std::string tricky = "line one\nline two\r\n[section]\nname=value \\ end";
    EXPECT_TRUE(os.RegistrySetString("Software\\Harwick", "odd=name[", tricky, &created));
    EXPECT_TRUE(created);

    platform::posix::RegistryStore store(file);
    EXPECT_EQ(store.GetString("Control Panel\\Desktop", "SCRNSAVE.EXE"), "/games/new.scr");
    EXPECT_EQ(store.GetString("Control Panel\\Desktop", "Other"), "x");
    EXPECT_EQ(store.GetString("Software\\Harwick", "odd=name["), tricky);
    EXPECT_EQ(store.GetString("Software\\Harwick", "missing"), std::nullopt);
    // Backslashes are doubled, and '=' and '[' are escaped in names and values while ']' is not.
    // CR and LF are written as \r and \n, and a blank line separates sections.
    EXPECT_EQ(ReadFile(file),
              "[Control Panel\\\\Desktop]\nSCRNSAVE.EXE=/games/new.scr\nOther=x\n\n"
              "[Software\\\\Harwick]\nodd\\=name\\[=line one\\nline two\\r\\n\\[section]\\nname\\=value \\\\ end\n");

    // A store that cannot be written reports it.
    WriteFile(home / "blocked", "file");
    // home/blocked is a file, so the store's folder cannot be created and the write must fail.
    ScopedEnv blocked("XDG_CONFIG_HOME", home / "blocked");
    EXPECT_FALSE(os.RegistrySetString("Control Panel\\Desktop", "SCRNSAVE.EXE", "x", &created));
}

TEST_F(PosixOsServicesTest, HeadlessMessageBoxGoesToStandardError) {
    // With the offscreen video driver no window can open, so the message goes to standard error as
    // "Message box [title]: text".
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ::testing::internal::CaptureStderr();
    os.MessageBox("Warning", "Sound Card is not detected.\nThe game will start without audio.",
                  platform::MessageBoxKind::Warning);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Message box [Warning]: Sound Card is not detected.\nThe game will start without audio.\n");
}

TEST_F(PosixOsServicesTest, OpenPassesTheTargetAsOneArgument) {
    // A stand-in for xdg-open that records its arguments, one per line.
    TempFolder bin;
    const std::string record = bin / "arguments.txt";
    // The script that is found first on PATH as xdg-open writes its argument count and then each
    // argument to a temporary file. It then renames that file, so once the record exists it is
    // complete.
    WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record + ".tmp\"\nmv \"" + record +
                                    ".tmp\" \"" + record + "\"\n");
    ::chmod((bin / "xdg-open").c_str(), 0755);
    ScopedEnv path("PATH", bin.Path() + ":/usr/bin:/bin");

    // Spaces, quotes, $(), backticks and & would split the target or run commands if a shell read
    // them.
    const std::string target = "http://example.com/a b'; touch \"" + (bin / "pwned") + "\" $(id) `id` &";
    ASSERT_TRUE(os.Open(target));
    // The wait covers Open returning before the script has finished.
    EXPECT_TRUE(testing::WaitUntil([&] { return fs::exists(record); }));
    EXPECT_EQ(ReadFile(record), "1\n" + target + "\n");
    // The count of 1 and the untouched marker file show the target reached xdg-open unsplit and
    // uninterpreted.
    EXPECT_FALSE(fs::exists(bin / "pwned"));

    ScopedEnv nowhere("PATH", bin / "empty");
    // With no xdg-open on PATH, Open reports failure.
    EXPECT_FALSE(os.Open("http://example.com/"));
}

// One services object keeps the folder it first saw; a game that starts later in the same process
// with services of its own finds its own folder.
TEST_F(PosixOsServicesTest, TheApplicationFolderIsTheWorkingFolderTheServicesFirstSaw) {
    TempFolder first, second;
    std::string firstFolder;
    {
        testing::ScopedCurrentFolder cwd(first.Path());
        firstFolder = os.ApplicationFolder();
    }
    // The folder is canonical and ends in a separator, which is why "" is appended.
    EXPECT_EQ(fs::path(firstFolder), fs::canonical(first.Path()) / "");
    testing::ScopedCurrentFolder cwd(second.Path());
    EXPECT_EQ(os.ApplicationFolder(), firstFolder) << "a later change of the working folder moves nothing";
    // A new object takes the working folder at the time it is created.
    PosixOsServices next{system.Path()};
    EXPECT_EQ(fs::path(next.ApplicationFolder()), fs::canonical(second.Path()) / "");
}

TEST_F(PosixOsServicesTest, ModuleFileNameIsThisProgram) {
    int error = -1;
    // Built without a system root, this object reads the process's real /proc/self/exe link.
    PosixOsServices real;
    const std::string module = real.ModuleFileName(&error);
    EXPECT_EQ(module, fs::read_symlink("/proc/self/exe").string());
    EXPECT_TRUE(fs::is_regular_file(module));
    EXPECT_EQ(error, 0);

    // A system tree without the link: the system's own error code comes back.
    EXPECT_EQ(os.ModuleFileName(&error), "");
    // The fixture's root has no proc/self/exe, so the name is empty and ENOENT comes back.
    EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace OstrinEngine
