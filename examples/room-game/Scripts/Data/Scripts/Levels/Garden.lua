-- The garden, the second room: a level like the hall, with its own background.
local Garden = Class()

function CGarden(name)
    local self = setmetatable({}, Garden)
    self.inventory, self.panel = Overlays()
    Picture("background", "Data\\Textures\\Backgrounds\\Menu.png", SCR_W / 2, SCR_H / 2):AttachTo(play_field:GetLevelScreen())
    self.panel:Show("GARDEN")
    local visits = Progress.Count("garden_visits")
    Say("garden entered, visit " .. visits .. ", inventory: " .. table.concat(self.inventory.items, ", "))
    return self
end
