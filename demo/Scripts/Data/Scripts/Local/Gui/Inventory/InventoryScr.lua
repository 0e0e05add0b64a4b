-- The level's inventory, an overlay along the bottom of the screen: a strip with a slot for
-- each item taken. The engine runs this file for every level and calls CInventory(name, screen).
local Inventory = Game.Class()

local SLOT_X, SLOT_STEP, SLOT_Y = 160, 140, 708

function CInventory(name, screen)
    local self = setmetatable({ screen = screen, items = {} }, Inventory)
    local strip = Game.Picture("inventory_strip", "Data\\Textures\\Gui\\Inventory.png", SCR_W / 2, SLOT_Y, Game.LAYER_CONTROLS)
    strip:AttachTo(screen)
    -- Registered, the strip is what the mouse is over there: the play field below it does not
    -- see clicks on the inventory.
    screen:RegisterGameObject(strip)
    return self
end

local FILES = { key = "Key.png", lamp = "Lamp.png", book = "Book.png" }

function Inventory:Add(item)
    if self:Holds(item) then return end
    local picture = CreateAnimationByTextureName("Data\\Textures\\Objects\\" .. FILES[item])
    local x = SLOT_X + SLOT_STEP * #self.items
    local icon = CGameObject("inventory_" .. item, picture, x, SLOT_Y, 1, 0, 0.75, 0.75)
    icon:SetLayer(Game.LAYER_CONTROLS)
    icon:AttachTo(self.screen)
    table.insert(self.items, item)
end

function Inventory:Holds(item)
    for _, held in ipairs(self.items) do
        if held == item then return true end
    end
    return false
end
