-- The second screen: the saved value, and the way back.
local Second = Screen()

function CSecond(name, screen)
    local self = setmetatable({ screen = screen }, Second)
    local clicks = Progress.Clicks()
    local text = CreateTextEntityWOLocalization(FONT, string.format(GetString("CLICKS"), clicks))
    text:SetXY(SCR_W / 2, 300)
    text:AttachTo(screen)
    AddButton(screen, "back", "BACK", SCR_W / 2, 620)
    Log("First game: second screen shown, " .. clicks .. " clicks")
    return self
end

function Second:OnButtonPress(name)
    if name == "back" then ShowScreen("Data/Scripts/Title.lua", "CTitle") end
end
