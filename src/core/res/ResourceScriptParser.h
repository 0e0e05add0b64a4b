#pragma once
// Reads one resource script into the manager: Include entries, and declarations of the twelve
// kinds with their parameters in braces. Damaged input never stops the parse: each fault gives
// one log line with the script's name and line, and parsing goes on at the next sensible token.
#include <string>

#include "core/res/ResScriptTokenizer.h"

namespace OstrinEngine {

class ostResourceManager;
class ResDesc;

class ResourceScriptParser {
public:
    ResourceScriptParser(ostResourceManager& manager, const std::string& text, const std::string& scriptName);

    void Parse();

    // A descriptor of the kind with the default parameters.
    static ResDesc* NewDescriptor(int kind);

private:
    struct Fields;

    void ParseInclude();
    void ParseEntry(int kindToken);
    void ParseBody(ResDesc* desc);
    void ReadParameter(int parameter, const Fields& fields);
    // The separator before a value, or between list values: any one token. False (the token put
    // back) at "}" or the end.
    bool SkipSeparator();
    // The next token as a value. False (the token put back) at "}" or the end.
    bool NextValue();
    void ReadFlags(int* value, bool blendWords);
    void SkipToNextParameter();
    // The current token as a parameter's number, bounded with a log line.
    float FloatValue() const;
    int IntValue() const;

    ostResourceManager& manager_;
    ResScriptTokenizer tokens_;
};

}  // namespace OstrinEngine
