#pragma once
// The engine's XML tree: every player file is read into it and written from it. Reading goes
// through the XML library, whose objects do not outlive the load; writing is the engine's own:
// no declaration, four blanks of indent per level, CR LF line ends on disk.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace OstrinEngine {

class XMLDocument {
public:
    class XMLAttribute {
    public:
        XMLAttribute(const std::string& name, const std::string& value) : name(name), value(value) {}
        // name="value", the value escaped as it is written into a file.
        std::string GetString() const;

        std::string name;
        std::string value;
    };

    class XMLElement {
    public:
        explicit XMLElement(const std::string& name) : name_(name) {}

        const std::string& GetName() const { return name_; }
        void SetName(const std::string& name) { name_ = name; }
        const std::string& GetText() const { return text_; }
        void SetText(const std::string& text) { text_ = text; }

        // Names are not unique: adding never looks for an existing attribute, and every lookup
        // takes the first of that name.
        void AddAttribute(const std::string& name, const std::string& value);
        // Adopts a heap element.
        void AddElement(XMLElement* element);
        void AppendElement(const std::shared_ptr<XMLElement>& element);

        std::vector<XMLAttribute*> GetAttributes() const;
        XMLAttribute* GetAttribute(const std::string& name) const;
        std::shared_ptr<XMLAttribute> FindAttribute(const std::string& name) const;
        bool HasAttribute(const std::string& name) const;
        // The value of the first attribute of that name; empty when there is none.
        std::string GetAttributeValue(const std::string& name) const;
        std::vector<XMLElement*> GetElements() const;
        // The first child of that name, or null.
        XMLElement* FindElement(const std::string& name) const;
        // The last child of that name, or null.
        std::shared_ptr<XMLElement> FindLastElement(const std::string& name) const;

        // The element and its subtree as written into a file, with "\n" line ends.
        std::string GetString(const std::string& indent) const;
        // The same with every name, text and value as it stands, unescaped: the form the
        // integrity checks are taken over, so that saves written before values were escaped
        // keep their checks.
        std::string GetPlainString(const std::string& indent) const;

    private:
        std::string Write(const std::string& indent, bool escaped) const;

        std::string name_;
        std::string text_;
        std::vector<std::shared_ptr<XMLAttribute>> attributes_;
        std::vector<std::shared_ptr<XMLElement>> children_;
    };

    explicit XMLDocument(const std::string& rootName);
    virtual ~XMLDocument();
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    XMLElement* GetRootElement() const { return root_.get(); }
    std::shared_ptr<XMLElement> GetRootElementPtr() const { return root_; }

    // True when the file was read and parsed; otherwise the tree stays as it was. The error id
    // tells why: 0 none, kErrorOpeningFile no such file, kErrorReadingFile a file that is there
    // but cannot be read, else the file is damaged (the parser's code, kErrorTooDeep or
    // kErrorStopsEarly).
    bool Load(const std::string& path);
    // Writes the tree through a temporary file that replaces the old one only once it is
    // complete on disk, creating missing folders. Refuses a tree whose file would not read back
    // as this same tree, or would be too large to read. False, with a log line, when it cannot
    // write; *why (when given) then holds the reason.
    bool Save(const std::string& path) const;
    bool Save(const std::string& path, std::string* why) const;
    // Save for several documents (document, path) at once, each as safe, with fewer flushes:
    // every file is whole on disk before the first replaces its old one. One result a document;
    // whys[i] (when given) holds why document i was not saved.
    static std::vector<bool> SaveAll(const std::vector<std::pair<const XMLDocument*, std::string>>& documents,
                                     const std::vector<std::string*>& whys);
    int GetErrorId() const { return errorId_; }
    // Why the last load failed, in words; empty after a load that succeeded.
    const std::string& GetErrorText() const { return errorText_; }
    // Where the last load found content after the whole root element (anything but blanks and
    // comments), which it read as the parser does, past it; empty when there was none. A save of
    // the tree does not keep it.
    const std::string& ContentPastRoot() const { return contentPastRoot_; }

    static constexpr int kErrorOpeningFile = 2;
    static constexpr int kErrorReadingFile = 1001;
    static constexpr int kErrorTooDeep = 1002;
    // Content before the root that the reader does not reach: behind where it stops, or behind a
    // zero byte.
    static constexpr int kErrorStopsEarly = 1003;
    // Player files are a few kilobytes; anything near this is not one of ours.
    static constexpr long kMaxFileSize = 16L * 1024 * 1024;
    // Player files nest four levels.
    static constexpr int kMaxDepth = 64;

private:
    // The file's bytes; false, with *why, when they would not read back as this tree.
    bool Render(std::string& content, std::string* why) const;

    std::shared_ptr<XMLElement> root_;
    int errorId_ = 0;
    std::string errorText_;
    std::string contentPastRoot_;
};

// Text converters for the texts and attribute values of player files. Text that does not start
// with a number gives 0 (false).
int StringToInt(const std::string& text);
// A text whose first "d" is its last character is in degrees and comes back in radians.
float StringToFloat(const std::string& text);
// "true", "false", else a number: "1" true, "0" false.
bool StringToBool(const std::string& text);

}  // namespace OstrinEngine
