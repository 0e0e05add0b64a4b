-- The inventory: an overlay along the bottom of the screen. The engine gives it no behaviour of
-- its own: it is a scripted screen like any other, and what it holds is this table's list.
-- Every level builds it anew, so the items come from the saved progress.
local Inventory = Class()

local SLOT_X, SLOT_STEP, SLOT_Y = 160, 140, 708
local PICTURES = { key = "Key.png", lamp = "Lamp.png" }

function CInventory(name, screen)
    local self = setmetatable({ screen = screen, items = {} }, Inventory)
    local strip = Picture("strip", "Data\\Textures\\Gui\\Inventory.png", SCR_W / 2, SLOT_Y, LAYER_OVERLAYS)
    strip:AttachTo(screen)
    -- Registered, the strip is what the mouse finds there: clicks on it do not reach the room.
    screen:RegisterGameObject(strip)
    for item in pairs(PICTURES) do
        if Progress.Has(item) then self:Add(item) end
    end
    return self
end

function Inventory:Add(item)
    if self:Holds(item) then return end
    local x = SLOT_X + SLOT_STEP * #self.items
    local icon = CGameObject("slot_" .. item, CreateAnimationByTextureName("Data\\Textures\\Objects\\" .. PICTURES[item]),
                             x, SLOT_Y, 1, 0, 0.75, 0.75)
    icon:SetLayer(LAYER_OVERLAYS + 1)  -- above the strip
    icon:AttachTo(self.screen)
    table.insert(self.items, item)
    table.sort(self.items)
end

function Inventory:Holds(item)
    for _, held in ipairs(self.items) do
        if held == item then return true end
    end
    return false
end
