-- The first screen: a title, a lamp to click and a button to the second screen.
-- CreateScriptedScreen runs this file, then calls CTitle(name, screen); the table it returns
-- receives the screen's events.
local Title = Screen()

function CTitle(name, screen)
    local self = setmetatable({ screen = screen }, Title)
    AddText(screen, "TITLE", SCR_W / 2, 120)

    -- A picture: the whole file as one frame, drawn about its centre.
    local lamp = CGameObject("lamp", CreateAnimationByTextureName("Data\\Textures\\Objects\\Lamp.png"),
                             SCR_W / 2, 380, 0, 0, 1, 1)
    -- Registered with the screen, it is found under the mouse: its clicks reach OnObjectMouseDown.
    screen:RegisterGameObject(lamp)

    AddButton(screen, "next", "NEXT", SCR_W / 2, 620)
    Log("First game: title shown")
    return self
end

function Title:OnObjectMouseDown(object)
    PlaySound("click")
    local clicks = Progress.Clicks() + 1
    Progress.SetClicks(clicks)
    Log("First game: clicked the " .. object:GetName() .. ", " .. clicks .. " clicks")
end

function Title:OnButtonPress(name)
    if name == "next" then ShowScreen("Data/Scripts/Second.lua", "CSecond") end
end
