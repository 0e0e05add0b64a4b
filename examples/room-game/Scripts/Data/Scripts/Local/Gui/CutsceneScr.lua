-- The cutscene overlay: every level has one; this game plays no cutscene, so it does nothing.
local Cutscene = Class()

function CCutscene(name, screen)
    return setmetatable({ screen = screen }, Cutscene)
end
