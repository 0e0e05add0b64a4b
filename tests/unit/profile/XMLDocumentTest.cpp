/*
 * Tests of XMLDocument: the text it writes, what Load makes of well formed, old, damaged,
 * oversized and deeply nested files, and how Save refuses or replaces a file. Each test gets a
 * fresh temporary folder; the fixture installs the fake platform services rooted there and makes
 * that folder the current one, so files, logs and injected system errors stay inside it. A failed
 * Load is expected to leave the tree it had, with GetErrorId and GetErrorText saying why; a failed
 * Save leaves the old file as it was. The number, degree and flag converters that read the file's
 * values close the file.
 */
#include "profile/XMLDocument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "UtilTestSupport.h"
#include "util/Log.h"
#include "platform/Platform.h"
#include "platform/fake/FakeServices.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using Element = XMLDocument::XMLElement;

// Each test starts with its own empty folder, so a file one test writes is never seen by another.
class XMLDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fakes are kept in a member so that tests can set system errors on them:
        // replaceFileError fails every replace, openErrors fails the open of one path.
        fakes_ = platform::InstallFakes();
        fakes_.os->SetRoot(folder_.Path());
        // Failures are logged: the log goes to the test's folder.
        cwd_ = std::make_unique<testing::ScopedCurrentFolder>(folder_.Path());
        // With the log path empty, the test of a folder in a file's place expects a failed save to
        // be reported on standard error and no Log.txt to appear in the folder.
        CLog::Instance().SetPath("");
    }
    // Undoes SetUp in reverse order: log path, then the current folder, then the platform
    // services.
    void TearDown() override {
        CLog::Instance().SetPath("");
        cwd_.reset();
        platform::Reset();
    }

    // Folders named in the path, as Saves/Deep, need not exist: the first test expects Save to
    // create them.
    std::string Path(const std::string& name) const { return folder_ / name; }

    testing::TempFolder folder_;
    platform::FakeServices fakes_{};
    std::unique_ptr<testing::ScopedCurrentFolder> cwd_;
};

// The written form: four blanks an indent level, CRLF between lines, no declaration, no line break
// after the root's end tag, and an element with nothing inside written as self-closed.
TEST_F(XMLDocumentTest, WritesIndentedTextWithCrLfAndNoDeclaration) {
    XMLDocument document("ProfilesMain");
    auto list = std::make_shared<Element>("ProfilesList");
    auto profile = std::make_shared<Element>("Profile");
    profile->AddAttribute("Key", "Anna");
    list->AppendElement(profile);
    // AddElement takes a raw new pointer and AppendElement a shared one; the expected text shows
    // both children in the order they were added.
    list->AddElement(new Element("Empty"));
    auto crc = std::make_shared<Element>("CRC");
    crc->SetText("-1");
    document.GetRootElement()->AppendElement(list);
    document.GetRootElement()->AppendElement(crc);
    // Text and children together: the text, then at once the children, the end tag unindented.
    auto mixed = std::make_shared<Element>("Mixed");
    mixed->SetText("t");
    mixed->AppendElement(std::make_shared<Element>("Leaf"));
    document.GetRootElement()->AppendElement(mixed);

    // Saves/Deep does not exist yet, so this save also shows the missing folders are made.
    ASSERT_TRUE(document.Save(Path("Saves/Deep/Players.xml")));
    EXPECT_EQ(testing::ReadFile(Path("Saves/Deep/Players.xml")),
              "<ProfilesMain>\r\n"
              "    <ProfilesList>\r\n"
              "        <Profile Key=\"Anna\"/>\r\n"
              "        <Empty/>\r\n"
              "    </ProfilesList>\r\n"
              "    <CRC>-1</CRC>\r\n"
              "    <Mixed>t        <Leaf/>\r\n"
              "</Mixed>\r\n"
              "</ProfilesMain>");

    // A root with no attributes, text or children is one self-closed tag, even with an empty
    // indent.
    XMLDocument lone("Root");
    EXPECT_EQ(lone.GetRootElement()->GetString(""), "<Root/>");
}

// A loaded tree keeps attribute order as written, drops the declaration and comments, and writes
// back text that reloads to the same tree.
TEST_F(XMLDocumentTest, LoadKeepsOrderAndDuplicatesAndWritesBackTheSameText) {
    testing::WriteFile(Path("in.xml"),
                       "<?xml version=\"1.0\"?>\r\n<!-- dropped -->\r\n"
                       "<Root b=\"2\" a=\"1\" b=\"3\">\r\n"
                       "    <Child>  some   text  </Child>\r\n"
                       "    <Other>first<Inner/>dropped</Other>\r\n"
                       "</Root>");
    // The name given here stays only while no load has succeeded; the failed load below must not
    // touch it.
    XMLDocument document("Before");
    // The library refuses a repeated attribute name; the engine keeps both when it builds them.
    EXPECT_FALSE(document.Load(Path("in.xml")));
    EXPECT_EQ(document.GetRootElement()->GetName(), "Before");

    testing::WriteFile(Path("in.xml"),
                       "<?xml version=\"1.0\"?>\r\n<!-- dropped -->\r\n"
                       "<Root b=\"2\" a=\"1\">\r\n"
                       "    <Child>  some   text  </Child>\r\n"
                       "    <Other>first<Inner/>dropped</Other>\r\n"
                       "</Root>");
    // The repeated attribute is gone, so the same file otherwise loads.
    ASSERT_TRUE(document.Load(Path("in.xml")));
    EXPECT_EQ(document.GetErrorId(), 0);
    const Element* root = document.GetRootElement();
    EXPECT_EQ(root->GetName(), "Root");
    ASSERT_EQ(root->GetAttributes().size(), 2u);
    // Order is the file's, not sorted: "b" came before "a".
    EXPECT_EQ(root->GetAttributes()[0]->name, "b");
    // The reader folds runs of blanks and trims both ends: "  some   text  " becomes "some text".
    EXPECT_EQ(root->GetElements()[0]->GetText(), "some text");
    // Only the text before the first child is kept; "dropped" after Inner is lost.
    EXPECT_EQ(root->GetElements()[1]->GetText(), "first");
    ASSERT_EQ(root->GetElements()[1]->GetElements().size(), 1u);

    Element twice("E");
    twice.AddAttribute("k", "1");
    twice.AddAttribute("k", "2");
    EXPECT_EQ(twice.GetString(""), "<E k=\"1\" k=\"2\"/>");
    // GetAttributeValue returns the first match, and "" when no attribute has the name.
    EXPECT_EQ(twice.GetAttributeValue("k"), "1");
    EXPECT_EQ(twice.GetAttributeValue("missing"), "");

    // Round trip: the root as text, saved and reloaded into a document named "", gives the same
    // text back.
    const std::string first = root->GetString("");
    ASSERT_TRUE(document.Save(Path("out.xml")));
    XMLDocument again("");
    ASSERT_TRUE(again.Load(Path("out.xml")));
    EXPECT_EQ(again.GetRootElement()->GetString(""), first);
}

// Every value must survive both as an attribute and as a text, and a second save of the loaded
// tree must write the same bytes as the first, so nothing is escaped twice or decoded on the way.
TEST_F(XMLDocumentTest, ValuesAndTextsComeBackUnchangedWhateverTheyHold) {
    // Entity-like texts, as "&amp;" or "&#65;", must come back literally, not as the characters
    // they name; lead, trailing and doubled blanks must survive too, unlike the hand-written Child
    // text in the test above.
    const std::vector<std::string> values = {
        "plain", "a \"quoted\" name", "less < more > equal", "two\nlines", "cr\r\nlf", "tab\there",
        "lone & ampersand", "&amp; written out", "&#65; reference", "&#x41; hex", "&#; &#x; &#12", "&lt;",
        "&bogus; entity", "trailing &", "& ", " lead", "two  blanks", "end ",
    };
    for (const std::string& value : values) {
        XMLDocument document("Root");
        auto element = std::make_shared<Element>("State");
        element->AddAttribute("Value", value);
        document.GetRootElement()->AppendElement(element);
        auto text = std::make_shared<Element>("Text");
        text->SetText(value);
        document.GetRootElement()->AppendElement(text);
        ASSERT_TRUE(document.Save(Path("v.xml"))) << value;
        const std::string written = testing::ReadFile(Path("v.xml"));

        XMLDocument loaded("");
        ASSERT_TRUE(loaded.Load(Path("v.xml"))) << value << "\n" << written;
        EXPECT_EQ(loaded.GetRootElement()->FindElement("State")->GetAttributeValue("Value"), value);
        EXPECT_EQ(loaded.GetRootElement()->FindElement("Text")->GetText(), value) << written;
        ASSERT_TRUE(loaded.Save(Path("v2.xml")));
        // Byte equality with the first file shows writing is a fixed point: escaping what was read
        // gives the same file.
        EXPECT_EQ(testing::ReadFile(Path("v2.xml")), written) << value;
    }
}

// Files whose attribute values hold a raw "<", ">" or lone "&" still load, with the values as they
// stand.
TEST_F(XMLDocumentTest, FilesWrittenBeforeEscapingReadBackByteForByte) {
    // A lone "&" and "<" or ">" inside attribute values were written as they stood.
    const std::string old = "<Root>\r\n    <S Key=\"a<b\" Value=\"x & y > z\"/>\r\n</Root>";
    testing::WriteFile(Path("old.xml"), old);
    XMLDocument document("");
    ASSERT_TRUE(document.Load(Path("old.xml")));
    const Element* state = document.GetRootElement()->FindElement("S");
    EXPECT_EQ(state->GetAttributeValue("Key"), "a<b");
    EXPECT_EQ(state->GetAttributeValue("Value"), "x & y > z");
    // The form the integrity checks are taken over is the old writer's.
    std::string plain = old;
    // Carriage returns are all that separate the file from the plain form: its line ends are LF
    // and its values are written raw.
    plain.erase(std::remove(plain.begin(), plain.end(), '\r'), plain.end());
    EXPECT_EQ(document.GetRootElement()->GetPlainString(""), plain);
}

// Three ways to fail: no file or an empty path is kErrorOpeningFile, and a damaged file is some
// other nonzero id; in each the "Kept" tree stays.
TEST_F(XMLDocumentTest, FailedLoadsKeepTheTreeAndTellWhy) {
    XMLDocument document("Kept");
    EXPECT_FALSE(document.Load(Path("missing.xml")));
    EXPECT_EQ(document.GetErrorId(), XMLDocument::kErrorOpeningFile);
    EXPECT_FALSE(document.Load(""));
    EXPECT_EQ(document.GetErrorId(), XMLDocument::kErrorOpeningFile);

    std::string deep;  // nested far beyond any player file
    // 100000 nested opening tags: the load must fail as damaged rather than run out of stack.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    const std::vector<std::string> damaged = {"<Root><Open></Root>", "not xml at all", "<Root a=\"1>", deep};
    for (const std::string& text : damaged) {
        testing::WriteFile(Path("bad.xml"), text);
        EXPECT_FALSE(document.Load(Path("bad.xml"))) << text.substr(0, 40);
        EXPECT_NE(document.GetErrorId(), 0);
        EXPECT_NE(document.GetErrorId(), XMLDocument::kErrorOpeningFile);
        EXPECT_EQ(document.GetRootElement()->GetName(), "Kept");
    }
    // A folder by the file's name counts as a file that cannot be opened, not as a damaged one.
    std::filesystem::create_directory(Path("folder.xml"));
    EXPECT_FALSE(document.Load(Path("folder.xml")));
    EXPECT_EQ(document.GetErrorId(), XMLDocument::kErrorOpeningFile);
}

// A file the parser accepts that holds no element: no error, and an empty root of the same name
// rather than none.
TEST_F(XMLDocumentTest, AFileWithoutAnElementLoadsAsAnEmptyRootWithErrorIdZero) {
    // A declaration alone, or a declaration and a comment, is well formed but holds no element.
    for (const std::string& text : {std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                                    std::string("<?xml version=\"1.0\"?>\r\n<!-- only a comment -->\r\n")}) {
        XMLDocument document("Kept");
        // A child added before the load shows Load clears the old children while the root keeps
        // its name.
        document.GetRootElement()->AddElement(new XMLDocument::XMLElement("Old"));
        testing::WriteFile(Path("empty.xml"), text);
        EXPECT_TRUE(document.Load(Path("empty.xml"))) << text;
        EXPECT_EQ(document.GetErrorId(), 0) << text;
        ASSERT_NE(document.GetRootElement(), nullptr);
        EXPECT_EQ(document.GetRootElement()->GetName(), "Kept");
        EXPECT_TRUE(document.GetRootElement()->GetElements().empty()) << text;
    }
}

// Content the parser stops short of before the root would read as nothing and be saved over: the
// file is damaged. After a whole root it is read as the parser reads it, the root kept, and said,
// whether the parser stops there or reads on (a second root, a stray end tag). Blanks and zero
// bytes at the very end are not content, nor are comments; a processing instruction is well
// formed wherever it stands, whatever it holds. Markup repeated over a quarter of a megabyte reads
// in a small part of the bound, as a pass that searches the rest of the text from each repeat
// cannot.
TEST_F(XMLDocumentTest, ContentTheReaderStopsShortOfIsDamageOnlyBeforeTheRoot) {
    const std::string root = "<Root><Child Key=\"1\"/></Root>";
    // Repeats a piece until the text reaches 256 KiB; "<?a>", four bytes, is repeated 65536 times.
    const auto repeated = [](const std::string& part) {
        std::string text;
        while (text.size() < 256 * 1024) text += part;
        return text;
    };
    const std::string inRoot = "<Root><Child Key=\"1\"/>";
    // Damaged: Load fails with kErrorStopsEarly and the tree is kept. Read: it succeeds and
    // ContentPastRoot is empty. ReadWithContentPast: it succeeds and ContentPastRoot holds what
    // followed the root.
    enum Outcome { Damaged, Read, ReadWithContentPast };
    const struct {
        std::string text;
        Outcome outcome;
    } cases[] = {
        {root + "\r\n<Root><Child Key=\"2\"/></Root>", ReadWithContentPast},
        {root + "\r\n</Root>", ReadWithContentPast},
        {root + "<?xml version=\"1.0\"?>", ReadWithContentPast},
        {root + "<![CDATA[x]]>", ReadWithContentPast},
        {root + "<!-- a note --><!---->\r\n", Read},
        {repeated("<?a>") + root, Read},
        {root + repeated("<?a>"), ReadWithContentPast},
        {repeated("<?a?>") + root, Read},
        {repeated("<!a>") + root, Read},
        {"<!--" + repeated("<!--") + "-->" + root, Read},
        {inRoot + repeated("<![CDATA[") + "]]></Root>", Read},
        {inRoot + repeated("&#") + "</Root>", Read},
        {inRoot + repeated("&#1") + "</Root>", Read},
        {inRoot + repeated("\"'") + "</Root>", Read},
        {"<?xml version=\"1.0\"?>x" + root, Damaged},
        {"<?xml version=\"1.0\"?>\r\n]" + root, Damaged},
        {"<!DOCTYPE Root [<!ENTITY e \"x\">]>" + root, Damaged},
        {std::string("<?xml version=\"1.0\"?>\0", 22) + root, Damaged},
        {root + "trailing", ReadWithContentPast},
        {root + "\r\nx", ReadWithContentPast},
        {root + std::string("\0", 1) + root, ReadWithContentPast},
        {root + "<!DOCTYPE x [<!ENTITY e \"x\">]>", ReadWithContentPast},
        {"<?xml version=\"1.0\"?>\r\n" + root + "\r\n  ", Read},
        {root + std::string("\0\0\n\0", 4), Read},
        {"<!DOCTYPE Root>" + root, Read},
        {"<?editor note=\"a>b\"?>" + root, Read},
        {root + "<?editor note=\"a>b\"?>", Read},
        {"<?xml-stylesheet href=\"a>b\"?>" + root, Read},
        {"<Root><?pi a>b?><Child Key=\"1\"/></Root>", Read},
    };
    for (const auto& c : cases) {
        const std::string shown = c.text.substr(0, 80);
        testing::WriteFile(Path("file.xml"), c.text);
        XMLDocument document("Kept");
        // Processor time of this thread alone, so a slow machine's other work does not count; five
        // seconds is the bound the repeated cases must stay well inside.
        const double start = testing::ThreadProcessorSeconds();
        EXPECT_EQ(document.Load(Path("file.xml")), c.outcome != Damaged) << shown;
        EXPECT_LT(testing::ThreadProcessorSeconds() - start, 5.0) << shown;
        EXPECT_EQ(document.GetErrorId(), c.outcome == Damaged ? XMLDocument::kErrorStopsEarly : 0) << shown;
        EXPECT_EQ(document.ContentPastRoot().empty(), c.outcome != ReadWithContentPast) << shown;
        if (c.outcome == Damaged) {
            EXPECT_THAT(document.GetErrorText(), ::testing::HasSubstr("goes on past")) << shown;
            EXPECT_EQ(document.GetRootElement()->GetName(), "Kept") << shown;
        } else {
            // Where a second root follows, the first one is the one kept: its child's Key is 1,
            // not 2.
            EXPECT_EQ(document.GetRootElement()->GetName(), "Root") << shown;
            ASSERT_EQ(document.GetRootElement()->GetElements().size(), 1u) << shown;
            EXPECT_EQ(document.GetRootElement()->GetElements()[0]->GetAttributeValue("Key"), "1") << shown;
        }
    }
    // A value that holds what looks like a processing instruction keeps it.
    testing::WriteFile(Path("file.xml"), "<Root Value='<?pi a>b?>'/>");
    XMLDocument document("");
    ASSERT_TRUE(document.Load(Path("file.xml")));
    EXPECT_EQ(document.GetRootElement()->GetAttributeValue("Value"), "<?pi a>b?>");
}

// Saving over a longer file leaves none of it: 5000 bytes of "x" become exactly "<Short/>".
TEST_F(XMLDocumentTest, SaveReplacesTheWholeFileOrReportsFailureAndKeepsIt) {
    testing::WriteFile(Path("f.xml"), std::string(5000, 'x'));
    XMLDocument document("Short");
    ASSERT_TRUE(document.Save(Path("f.xml")));
    EXPECT_EQ(testing::ReadFile(Path("f.xml")), "<Short/>");

    // A folder where the file should be cannot be replaced: failure, nothing left behind.
    std::filesystem::create_directories(Path("taken.xml/inside"));
    ::testing::internal::CaptureStderr();
    // The save fails, the folder and its content stay, and no temporary file is left in the test
    // folder.
    EXPECT_FALSE(document.Save(Path("taken.xml")));
    CLog::Instance().FlushRepeats();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::is_directory(Path("taken.xml/inside")));
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "no temporary file stays behind";
    EXPECT_NE(said.find("Unable to save " + Path("taken.xml") + ": "), std::string::npos) << "the failure is said: " << said;
    // With no log path set, the message goes to standard error and no Log.txt is written in the
    // current folder.
    EXPECT_FALSE(std::filesystem::exists(Path("Log.txt"))) << "on standard error alone";
}

TEST_F(XMLDocumentTest, EveryByteValueReadsBackOrTheSaveIsRefused) {
    // The reader drops a text of blanks alone and makes a carriage return a line break: a text of
    // blanks with a carriage return cannot be carried at all. Everything else can.
    std::vector<std::string> carried, refused;
    // Three values a byte: the byte alone, between "a" and "z", and doubled, 768 in all, including
    // zero and bytes above 127.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string b(1, static_cast<char>(byte));
        for (const std::string& value : {b, "a" + b + "z", b + b}) {
            // Blanks are the six the reader treats as space; for byte 13 "\r" and "\r\r" are
            // blanks with a carriage return, but "a\rz" is not, so it is carried.
            const bool blanks = value.find_first_not_of(" \t\n\v\f\r") == std::string::npos;
            (blanks && value.find('\r') != std::string::npos ? refused : carried).push_back(value);
        }
    }
    // Exactly two of the 768 are refused; a single blank as " " is carried, since it holds no
    // carriage return.
    ASSERT_EQ(refused, (std::vector<std::string>{"\r", "\r\r"}));

    // Each value as an attribute and as a text.
    XMLDocument document("Root");
    // All carried values go in one document, each as an attribute and as the text of the same
    // element.
    for (const std::string& value : carried) {
        auto element = std::make_shared<Element>("S");
        element->AddAttribute("Value", value);
        element->SetText(value);
        document.GetRootElement()->AppendElement(element);
    }
    ASSERT_TRUE(document.Save(Path("v.xml")));
    XMLDocument loaded("");
    ASSERT_TRUE(loaded.Load(Path("v.xml")));
    // Children come back in the order written, so index i of the loaded list matches carried[i].
    const std::vector<Element*> elements = loaded.GetRootElement()->GetElements();
    ASSERT_EQ(elements.size(), carried.size());
    for (size_t i = 0; i < carried.size(); ++i) {
        EXPECT_EQ(elements[i]->GetAttributeValue("Value"), carried[i]) << "value " << i;
        EXPECT_EQ(elements[i]->GetText(), carried[i]) << "value " << i;
    }

    // The good file is kept, to show a refused save leaves it byte for byte.
    const std::string written = testing::ReadFile(Path("v.xml"));
    ::testing::internal::CaptureStderr();
    for (const std::string& value : refused) {
        XMLDocument refusing("Root");
        auto text = std::make_shared<Element>("Text");
        text->SetText(value);
        refusing.GetRootElement()->AppendElement(text);
        EXPECT_FALSE(refusing.Save(Path("v.xml")));
        EXPECT_EQ(testing::ReadFile(Path("v.xml")), written) << "a refused save writes nothing";
    }
    CLog::Instance().FlushRepeats();
    // The refusal names the element whose text would not read back the same.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unable to save " + Path("v.xml") +
                                                            ": its element \"Text\" would read back as something else."),
              std::string::npos);
}

// Each case builds a tree the file could not carry; Save must refuse before writing, fill why, and
// log "Unable to save" with the same reason, leaving the old file's text.
TEST_F(XMLDocumentTest, ATreeItsFileCouldNotCarryIsNeverWritten) {
    testing::WriteFile(Path("kept.xml"), "the old file");
    const struct {
        const char* what;
        std::function<void(Element&)> build;
        const char* why;
    } cases[] = {
        {"a name the reader cannot read", [](Element& root) { root.AppendElement(std::make_shared<Element>("two words")); },
         "would not read back"},
        {"an empty name", [](Element& root) { root.AppendElement(std::make_shared<Element>("")); }, "would not read back"},
        {"a file too large to read",
         [](Element& root) { root.AddAttribute("Value", std::string(XMLDocument::kMaxFileSize, 'x')); },
         "larger than the 16 MB a save may be"},
    };
    for (const auto& c : cases) {
        XMLDocument document("Root");
        c.build(*document.GetRootElement());
        std::string why;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(document.Save(Path("kept.xml"), &why)) << c.what;
        CLog::Instance().FlushRepeats();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(testing::ReadFile(Path("kept.xml")), "the old file") << c.what;
        EXPECT_NE(said.find("Unable to save " + Path("kept.xml") + ": " + why), std::string::npos) << c.what << said;
    }
    // A failed write says why, from the system.
    fakes_.os->replaceFileError = ENOSPC;
    std::string why;
    EXPECT_FALSE(XMLDocument("Root").Save(Path("kept.xml"), &why));
    EXPECT_EQ(why, std::strerror(ENOSPC));
}

// kErrorReadingFile is for a file that exists but cannot be read, kErrorOpeningFile for one that
// is not there.
TEST_F(XMLDocumentTest, AFileThatIsThereButCannotBeReadIsToldApartFromAMissingOne) {
    XMLDocument document("Kept");
    // Seven bytes of "<Root/>" and kMaxFileSize blanks put the file just over the bound, though it
    // would parse.
    testing::WriteFile(Path("big.xml"), "<Root/>" + std::string(XMLDocument::kMaxFileSize, ' '));
    EXPECT_FALSE(document.Load(Path("big.xml")));
    EXPECT_EQ(document.GetErrorId(), XMLDocument::kErrorReadingFile);
    EXPECT_EQ(document.GetErrorText(), "it is larger than the 16 MB a save may be");

    testing::WriteFile(Path("fine.xml"), "<Root/>");
    // The file is there and well formed; only its open fails, with EIO.
    fakes_.os->openErrors[Path("fine.xml")] = EIO;
    EXPECT_FALSE(document.Load(Path("fine.xml")));
    EXPECT_EQ(document.GetErrorId(), XMLDocument::kErrorReadingFile);
    EXPECT_EQ(document.GetErrorText(), std::strerror(EIO));
    EXPECT_EQ(document.GetRootElement()->GetName(), "Kept");
    fakes_.os->openErrors.clear();
    // Once it can be opened the same file loads, and the error text from before is cleared.
    EXPECT_TRUE(document.Load(Path("fine.xml")));
    EXPECT_EQ(document.GetErrorText(), "");

    EXPECT_FALSE(document.Load(Path("missing.xml")));
    EXPECT_EQ(document.GetErrorId(), XMLDocument::kErrorOpeningFile);
}

// Depth is counted as the parser would nest, so text that hides or seems to close elements cannot
// let a file past the limit or stop one at it.
TEST_F(XMLDocumentTest, NestingIsCountedAsTheParserNestsWhateverHidesIt) {
    const auto open = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "<a>";
        return text;
    };
    const struct {
        const char* what;
        std::string prefix;
    } disguises[] = {
        {"nothing", ""},
        {"an unknown node whose \"]>\" comes after the elements", "<!x <b>"},
        {"stray end tags before the root", "</a></a></a></a></a></a></a></a>"},
        {"a comment", "<!-- <a></a> -->"},
    };
    for (const auto& d : disguises) {
        for (const int levels : {XMLDocument::kMaxDepth, XMLDocument::kMaxDepth + 1}) {
            // Only the unknown node needs its " ]>" put after the opening tags, so that they stand
            // inside it.
            const bool hiddenEnd = d.prefix == "<!x <b>";
            testing::WriteFile(Path("deep.xml"), d.prefix + open(levels) + (hiddenEnd ? " ]>" : ""));
            XMLDocument document("Kept");
            // No tag is ever closed, so every file here fails; only the reason differs.
            EXPECT_FALSE(document.Load(Path("deep.xml"))) << "none of these is complete";
            if (levels > XMLDocument::kMaxDepth) {
                EXPECT_EQ(document.GetErrorId(), XMLDocument::kErrorTooDeep) << d.what;
                EXPECT_EQ(document.GetErrorText(), "its elements nest deeper than 64 levels") << d.what;
            } else {
                // At exactly the limit the depth check lets the file through and the parser's own
                // error is what is reported.
                EXPECT_NE(document.GetErrorId(), XMLDocument::kErrorTooDeep) << d.what << ": the parser was asked";
            }
        }
    }
}

TEST(XmlTextConverters, ReadNumbersDegreesAndFlags) {
    // A trailing "d" means degrees: 90 becomes 90 × π / 180, about 1.5707963 radians.
    EXPECT_NEAR(StringToFloat("90d"), 1.5707963f, 1e-6f);
    EXPECT_FLOAT_EQ(StringToFloat("2.5"), 2.5f);
    // With "dd" the value is read as plain 5, not as degrees.
    EXPECT_FLOAT_EQ(StringToFloat("5dd"), 5.0f);
    // The float nearest 0.800000012 is the one nearest 0.8, so both compare equal.
    EXPECT_FLOAT_EQ(StringToFloat("0.800000012"), 0.8f);
    EXPECT_FLOAT_EQ(StringToFloat("junk"), 0.0f);
    // Leading blanks are skipped and reading stops at the first non-digit: "  -42xyz" gives -42;
    // no number at all gives 0.
    EXPECT_EQ(StringToInt("  -42xyz"), -42);
    EXPECT_EQ(StringToInt("-1"), -1);
    EXPECT_EQ(StringToInt("nothing"), 0);
    EXPECT_TRUE(StringToBool("true"));
    EXPECT_FALSE(StringToBool("false"));
    EXPECT_TRUE(StringToBool("1"));
    EXPECT_FALSE(StringToBool("0"));
    // Only lower case "true" or "1" is true; "True" is false.
    EXPECT_FALSE(StringToBool("True"));
}

}  // namespace
}  // namespace OstrinEngine
