-- The panel: an overlay at the top with one line of text that says what happened.
local Panel = Class()

function CPanel(name, screen)
    local self = setmetatable({ screen = screen }, Panel)
    self.line = CreateTextEntityWOLocalization(FONT, "")
    self.line:SetXY(SCR_W / 2, 40)  -- centred on the point: a text's alignment is 2, centre
    self.line:SetColor("FFFFF0C0")
    self.line:AttachTo(screen)
    self.line:SetLayer(LAYER_OVERLAYS)
    return self
end

-- Shows the text of a key of Data/Strings.txt in place of the last one.
function Panel:Show(key)
    self.line:SetText(GetString(key))
end
