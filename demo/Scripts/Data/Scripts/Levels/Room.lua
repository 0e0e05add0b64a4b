-- The room: a level. load_level("CRoom", this file) makes the level screen with its play field
-- (the global `play_field`) and its overlays, then calls CRoom; the play field raises the
-- mouse's events on the table CRoom returns: "OnObjectMouseEnter", "OnObjectMouseLeave",
-- "OnObjectMouseDown" (the object and the button), "OnUpdate" (the frame time), ...
--
-- The puzzle: take the key, the lamp and the book into the inventory, then open the door with
-- the key. Opening it plays the cutscene, and the doorway shows the night outside from then on.
-- What the player took stays taken in their profile, and the open door stays open.

local Room = Game.Class()

local DOOR_X, DOOR_Y = 200, 340

-- The things on the floor: their pictures, where they stand and what the game says about them.
local ITEMS = {
    { name = "key", file = "Key.png", x = 680, y = 600, found = "LEVEL_FOUND_KEY" },
    { name = "lamp", file = "Lamp.png", x = 860, y = 450, found = "LEVEL_FOUND_LAMP" },
    { name = "book", file = "Book.png", x = 480, y = 560, found = "LEVEL_FOUND_BOOK" },
}

function CRoom(name)
    local self = setmetatable({}, Room)
    local level = play_field:GetLevelScreen()  -- the level is not the current screen yet
    self.inventory = level:GetInventory():GetAssociatedLuaObject()
    self.panel = level:GetPanel():GetAssociatedLuaObject()
    self.cutscene = level:GetCutscene():GetAssociatedLuaObject()

    local background = Game.Picture("room_background", "Data\\Textures\\Backgrounds\\Level.png", SCR_W / 2, SCR_H / 2)
    background:AttachTo(level)
    -- The doorway is part of the wall; the door stands in it until it has opened.
    self.doorway = Game.Picture("doorway", "Data\\Textures\\Objects\\Doorway.png", DOOR_X, DOOR_Y)
    self.doorway:AttachTo(level)
    if not Game.Has("solved") then self.door = self:Place("door", "Door.png", DOOR_X, DOOR_Y) end
    for _, item in ipairs(ITEMS) do
        if Game.Has(item.name) then
            self.inventory:Add(item.name)
        else
            self:Place(item.name, item.file, item.x, item.y)
        end
    end
    Game.Remember("visited")
    Game.Say("room entered by " .. Game.Player().name)
    Game.Say("inventory: " .. table.concat(self.inventory.items, ", "))
    if Game.Has("solved") then self.panel:Show("LEVEL_COMPLETE") end
    return self
end

-- An object of the play field: the mouse finds it by its picture's opaque pixels.
function Room:Place(name, file, x, y)
    local picture = CreateAnimationByTextureName("Data\\Textures\\Objects\\" .. file)
    local object = play_field:CreateObject(name, picture, x, y, 1, 0, 1, 1)
    object:SetLayer(Game.LAYER_OBJECTS)
    return object
end

-- Under the mouse an object grows a little, so the player sees what can be clicked; the log
-- says so too, for whoever plays by reading it.
function Room:OnObjectMouseEnter(object)
    object:SetScale(1.1)
    Game.Say("pointer on " .. object:GetName())
end

function Room:OnObjectMouseLeave(object)
    object:SetScale(1)
end

-- And the cursor becomes a hand, its finger's tip where the arrow's tip was.
function Room:OnUpdateCursorOverObject(object)
    APP:SetCustomCursor(object and "CursorActive" or "CursorDefault")
end

function Room:OnObjectMouseDown(object, button)
    local name = object:GetName()
    if name == "door" then
        self:TryDoor()
        return
    end
    for _, item in ipairs(ITEMS) do
        if item.name == name then
            PlaySound("pickup")
            play_field:DeleteObject(name)
            self.inventory:Add(name)
            Game.Remember(name)
            self.panel:Show(item.found)
            Game.Say("took the " .. name)
        end
    end
end

function Room:TryDoor()
    if not self.inventory:Holds("key") then
        self.panel:Show("LEVEL_DOOR_LOCKED")
        Game.Say("the door is locked")
    else
        self.panel:Show("LEVEL_DOOR_OPEN")
        Game.Say("the door opens")
        self.cutscene:Play(self.door, function() self:Solved() end)
    end
end

function Room:Solved()
    Game.Remember("solved")
    self.panel:Show("LEVEL_COMPLETE")
    Game.Say("room solved")
end

function Room:OnDestroy()
    Game.Say("room left")
end
