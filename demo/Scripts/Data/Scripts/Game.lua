-- What the menu, the room and its overlays share: the font, the player's progress, and the way
-- from one screen to the other.
Game = {
    FONT = "Data\\Fonts\\Main.fnt",
    -- Drawing order: a higher layer covers a lower one whatever the depth (Z) within it.
    LAYER_BACKGROUND = 0,
    LAYER_OBJECTS = 1,
    LAYER_CONTROLS = 5,
    LAYER_CUTSCENE = 10,
}

-- The engine raises each event of a screen or a level as a method call on the object its
-- script made, and reports a missing method as an error. So every screen and level of the game
-- is a class made by Game.Class: it answers every event with nothing unless it defines it.
local EVENTS = {
    -- screens (the menu and the level's overlays)
    "OnUpdate", "OnMouseMove", "OnGainFocus", "OnLostFocus", "OnBeforeDestroy",
    "OnObjectMouseEnter", "OnObjectMouseLeave", "OnObjectMouseDown", "OnObjectMouseUp",
    "OnButtonPress", "OnButtonDepress", "OnButtonMouseEnter", "OnButtonMouseLeave",
    "OnListboxClicked",
    -- levels and their play fields
    "OnLoaded", "GainFocus", "LostFocus", "OnDestroy", "OnUpdateCursorOverObject",
}
local Ignore = {}
for _, event in ipairs(EVENTS) do
    Ignore[event] = function() end
end

function Game.Class()
    local class = setmetatable({}, { __index = Ignore })
    class.__index = class
    return class
end

-- A line in the game's log (Log.txt in the save folder), where tests and authors read what
-- happened.
function Game.Say(text)
    Log("Sample game: " .. text)
end

-- A picture shown at (x, y) about its centre, drawn below everything else.
function Game.Picture(name, file, x, y, layer)
    local picture = CGameObject(name, CreateAnimationByTextureName(file), x, y, 0, 0, 1, 1)
    picture:SetLayer(layer or Game.LAYER_BACKGROUND)
    return picture
end

-- A text in the game's font; `key` names a line of Data/Strings.txt.
function Game.Text(screen, key, x, y, colour)
    local text = CreateTextEntity(Game.FONT, key)
    text:SetXY(x, y)
    if colour then text:SetColor(colour) end  -- "AARRGGBB"
    text:AttachTo(screen)
    text:SetLayer(Game.LAYER_CONTROLS)
    return text
end

-- A button with the resource script's three pictures and a caption; pressing it raises
-- "OnButtonPress" with its name on the screen's script object.
function Game.Button(screen, name, key, x, y)
    local button = CreateButton("ButtonUp", "ButtonOver", "ButtonDown", name, screen)
    button:SetRect(0, 0, 256, 64)
    button:SetXY(x, y)
    button:SetLayer(Game.LAYER_CONTROLS)
    button:SetActionSound("click")
    button:GetCaption():SetFont(Game.FONT)
    button:SetTitle(GetString(key))
    button:AttachTo(screen)
    return button
end

-- --- Progress ---------------------------------------------------------------------------------
-- Kept in the current player's game state under the tag "Room": one entry per item taken, and
-- "solved" once the door is open.

function Game.Player()
    return PlayerProfilesManager:GetCurrPlayer()
end

function Game.Has(what)
    local player = Game.Player()
    return player ~= nil and player.gameState:HasState(what, "Room")
end

function Game.Remember(what)
    local player = Game.Player()
    if player == nil or Game.Has(what) then return end
    player.gameState:AddState(what, "yes", "Room")
    PlayerProfilesManager:SavePlayers()
end

-- --- Screens -----------------------------------------------------------------------------------

function Game.ShowMenu()
    APP:SetCustomCursor("CursorDefault")  -- the room's hand may still be showing
    Game.menu = CreateScriptedScreen("Data/Scripts/Menu.lua", "CMainMenu")
    GM:SetCurrentScreen(Game.menu)
end

-- The room is a level: the engine makes its play field and its three overlays (inventory,
-- panel, cutscene: Data/Scripts/Local/Gui/...) and calls CRoom from Levels/Room.lua.
function Game.EnterRoom()
    if Game.menu then
        Game.menu:Destroy()
        Game.menu = nil
    end
    load_level("CRoom", "Data/Scripts/Levels/Room.lua")
end

function Game.LeaveRoom()
    local room = GM:GetCurrentScreen()
    room:DestroySelf()
    Game.ShowMenu()
end
