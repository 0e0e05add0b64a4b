-- What every screen of the game shares.
--
-- The engine raises each event of a screen as a method call on the screen's object, and reports
-- a missing method as an error, every time. So each screen class starts from Screen(), which
-- answers every event with nothing; a screen defines only the events it cares about.
local EVENTS = {
    "OnUpdate", "OnMouseMove", "OnGainFocus", "OnLostFocus", "OnBeforeDestroy",
    "OnObjectMouseEnter", "OnObjectMouseLeave", "OnObjectMouseDown", "OnObjectMouseUp",
    "OnButtonPress", "OnButtonDepress", "OnButtonMouseEnter", "OnButtonMouseLeave",
    "OnListboxClicked",
}
local Nothing = {}
for _, event in ipairs(EVENTS) do
    Nothing[event] = function() end
end

function Screen()
    local class = setmetatable({}, { __index = Nothing })
    class.__index = class
    return class
end

-- Makes the screen of `file` and `class` the current one, in place of the one shown.
function ShowScreen(file, class)
    local previous = GM:GetCurrentScreen()
    GM:SetCurrentScreen(CreateScriptedScreen(file, class))
    if previous then previous:Destroy() end
end

-- A text of Data/Strings.txt at (x, y), on `screen`.
function AddText(screen, key, x, y)
    local text = CreateTextEntity(FONT, key)
    text:SetXY(x, y)
    text:AttachTo(screen)
    return text
end

-- A button with the pictures of Data/Resources.res and a caption; pressing it raises
-- OnButtonPress(name) on the screen's object.
function AddButton(screen, name, key, x, y)
    local button = CreateButton("ButtonUp", "ButtonOver", "ButtonDown", name, screen)
    button:SetRect(0, 0, 256, 64)
    button:SetXY(x, y)
    button:GetCaption():SetFont(FONT)
    button:SetTitle(GetString(key))
    button:AttachTo(screen)
    return button
end
