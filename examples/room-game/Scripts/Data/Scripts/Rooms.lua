-- What the rooms and their overlays share: one class maker that answers every event, the saved
-- progress, and the way from one room to the next.

-- Every event a level, its play field or an overlay screen raises. The engine calls each as a
-- method and reports a missing one as an error, so every class answers them all.
local EVENTS = {
    -- scripted screens (the overlays)
    "OnUpdate", "OnMouseMove", "OnGainFocus", "OnLostFocus", "OnBeforeDestroy",
    "OnObjectMouseEnter", "OnObjectMouseLeave", "OnObjectMouseDown", "OnObjectMouseUp",
    "OnButtonPress", "OnButtonDepress", "OnButtonMouseEnter", "OnButtonMouseLeave",
    "OnListboxClicked",
    -- levels and their play fields
    "OnLoaded", "GainFocus", "LostFocus", "OnDestroy", "OnUpdateCursorOverObject",
}
local Nothing = {}
for _, event in ipairs(EVENTS) do
    Nothing[event] = function() end
end

function Class()
    local class = setmetatable({}, { __index = Nothing })
    class.__index = class
    return class
end

-- A line in the log (Log.txt in the save folder).
function Say(text)
    Log("Room game: " .. text)
end

-- Drawing order: a higher layer covers a lower one whatever the depth (Z) within it.
LAYER_BACKGROUND, LAYER_OBJECTS, LAYER_EFFECTS, LAYER_OVERLAYS = 0, 1, 2, 5

-- A picture about its centre, on a layer (the background's when none is given).
function Picture(name, file, x, y, layer)
    local picture = CGameObject(name, CreateAnimationByTextureName(file), x, y, 0, 0, 1, 1)
    picture:SetLayer(layer or LAYER_BACKGROUND)
    return picture
end

-- --- Progress: flags in the current player's game state, saved in the player's profile -------

Progress = {}

function Progress.EnsurePlayer()
    if PlayerProfilesManager:GetCurrPlayer() == nil then
        PlayerProfilesManager:AddPlayer("Player")
        PlayerProfilesManager:SetCurrPlayer("Player")
    end
end

function Progress.Has(flag)
    return PlayerProfilesManager:GetCurrPlayer().gameState:HasState(flag, "Rooms")
end

function Progress.Set(flag)
    if Progress.Has(flag) then return end
    PlayerProfilesManager:GetCurrPlayer().gameState:SetState(flag, "yes", "Rooms")
    PlayerProfilesManager:SavePlayers()
end

-- A number kept the same way: one more each call, answered.
function Progress.Count(name)
    local state = PlayerProfilesManager:GetCurrPlayer().gameState
    local count = (state:HasState(name, "Rooms") and tonumber(state:GetState(name, "Rooms"):Get(0)) or 0) + 1
    state:SetState(name, tostring(count), "Rooms")
    PlayerProfilesManager:SavePlayers()
    return count
end

-- --- Rooms ---------------------------------------------------------------------------------------

-- The overlays of the level being built, with their objects (what CInventory, CPanel and
-- CCutscene returned).
function Overlays()
    local level = play_field:GetLevelScreen()
    return level:GetInventory():GetAssociatedLuaObject(), level:GetPanel():GetAssociatedLuaObject()
end

-- Leaves the current room for another: the old level goes with its overlays and objects (at the
-- start of the next frame), and the new one is built and becomes current.
function GoTo(class, file)
    GM:GetCurrentScreen():DestroySelf()
    load_level(class, file)
end
