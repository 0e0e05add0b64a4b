-- The hall, a level: load_level("CHall", this file) builds the level screen with its overlays
-- and its play field (the global play_field), runs this file and calls CHall("CHall"). The play
-- field raises the mouse's events on the table CHall returns.
local Hall = Class()

local DOOR_X, DOOR_Y = 200, 340
-- The things to take: where they lie and the text the panel shows.
local ITEMS = {
    key = { file = "Key.png", x = 680, y = 600, found = "FOUND_KEY" },
    lamp = { file = "Lamp.png", x = 860, y = 450, found = "FOUND_LAMP" },
}

function CHall(name)
    local self = setmetatable({}, Hall)
    self.inventory, self.panel = Overlays()
    local level = play_field:GetLevelScreen()
    Picture("background", "Data\\Textures\\Backgrounds\\Level.png", SCR_W / 2, SCR_H / 2):AttachTo(level)

    -- The doorway is an object too: once the door has gone, a click on it leads out.
    self:Place("doorway", "Doorway.png", DOOR_X, DOOR_Y, 1)
    if not Progress.Has("door_open") then self:Place("door", "Door.png", DOOR_X, DOOR_Y, 2) end
    for item, spot in pairs(ITEMS) do
        if not self.inventory:Holds(item) then self:Place(item, spot.file, spot.x, spot.y, 1) end
    end
    self.panel:Show(Progress.Has("door_open") and "DOOR_STANDS_OPEN" or "HALL")
    Say("hall entered, inventory: " .. table.concat(self.inventory.items, ", "))
    return self
end

-- An object of the play field, found by the mouse where its picture is not transparent.
function Hall:Place(name, file, x, y, z)
    local object = play_field:CreateObject(name, CreateAnimationByTextureName("Data\\Textures\\Objects\\" .. file),
                                           x, y, z, 0, 1, 1)
    object:SetLayer(LAYER_OBJECTS)
    return object
end

-- The first frame of the hall: the room is up and running.
function Hall:OnUpdate(dt)
    if not self.shown then
        self.shown = true
        Say("hall shown")
    end
end

function Hall:OnObjectMouseEnter(object)
    APP:SetCustomCursor("CursorActive")
end

function Hall:OnObjectMouseLeave(object)
    APP:SetCustomCursor("CursorDefault")
end

-- button: 1 left, 2 right.
function Hall:OnObjectMouseDown(object, button)
    local name = object:GetName()
    local item = ITEMS[name]
    if item then
        PlaySound("pickup")
        play_field:DeleteObject(name)
        self.inventory:Add(name)
        Progress.Set(name)
        self.panel:Show(item.found)
        Say("took the " .. name .. ", inventory: " .. table.concat(self.inventory.items, ", "))
    elseif name == "door" then
        PlaySound("click")
        self:TryDoor()
    elseif name == "doorway" then
        PlaySound("click")
        Say("through the door")
        GoTo("CGarden", "Data/Scripts/Levels/Garden.lua")
    end
end

function Hall:TryDoor()
    if not self.inventory:Holds("key") then
        self.panel:Show("DOOR_LOCKED")
        Say("the door is locked")
        return
    end
    Progress.Set("door_open")  -- saved: the door stays open on the next start
    play_field:DeleteObject("door")
    -- A glow where the door was: a particle file (made by ostrin-particles) and the engine's
    -- own particle picture, "particles".
    local glow = CreateParticleSystemEntity("Data\\Effects\\Glow.psf", "particles")
    if glow then
        glow:SetXY(DOOR_X, DOOR_Y)
        glow:SetLayer(LAYER_EFFECTS)
        glow:AttachTo(play_field:GetLevelScreen())
        Say("a glow where the door was")
    end
    self.panel:Show("DOOR_OPENS")
    Say("the door opens")
end

function Hall:OnDestroy()
    -- At the game's end the application is gone (APP is nil) before the level.
    if APP then APP:SetCustomCursor("CursorDefault") end
    Say("hall left")
end
