#pragma once
// What buttons and list boxes report to: the screen that contains them, as a rule.
#include <string>

namespace OstrinEngine {

class CButtonListener {
public:
    virtual ~CButtonListener() = default;
    virtual void OnButtonPress(const std::string&) {}
    virtual void OnButtonDepress(const std::string&) {}
    virtual void OnButtonMouseEnter(const std::string&) {}
    virtual void OnButtonMouseLeave(const std::string&) {}
};

class CListboxListener {
public:
    virtual ~CListboxListener() = default;
    virtual void OnListboxClicked(const std::string& /*listbox*/, const std::string& /*text*/) {}
};

}  // namespace OstrinEngine
