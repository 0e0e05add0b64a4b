-- The level's panel, an overlay above the play field: a line of text that tells the player
-- what happened, and a button back to the menu. The engine runs this file for every level and
-- calls CPanel(name, screen).
local Panel = Game.Class()

function CPanel(name, screen)
    local self = setmetatable({ screen = screen }, Panel)
    Game.Button(screen, "menu", "LEVEL_MENU", SCR_W - 144, 48)
    self.message = CreateTextEntityWOLocalization(Game.FONT, "")
    self.message:SetXY(SCR_W / 2 - 80, 48)
    self.message:SetColor("FFFFF0C0")
    self.message:AttachTo(screen)
    self.message:SetLayer(Game.LAYER_CONTROLS)
    return self
end

-- Shows a line of the string table in place of the last one.
function Panel:Show(key)
    self.message:SetText(GetString(key))
end

function Panel:OnButtonPress(name)
    if name == "menu" then Game.LeaveRoom() end
end
