-- The level's cutscene overlay. Play shows, above everything: the door swinging open (a
-- composition: one element whose effector turns, moves and fades it), sparkles (a particle
-- system) and a voice from outside with its subtitle; then the night outside comes alive in the
-- doorway (a video with alpha, the shape of the opening); then it calls `done`. The engine runs
-- this file for every level and calls CCutscene(name, screen).
local Cutscene = Game.Class()

-- Key-frame tracks of an effector.
local TRACK_X, TRACK_ANGLE, TRACK_OPACITY, TRACK_SCALE = 1, 3, 4, 5

function CCutscene(name, screen)
    return setmetatable({ screen = screen }, Cutscene)
end

function Cutscene:Play(door, done)
    self.done = done
    local x, y = door:GetX(), door:GetY()
    self.doorX, self.doorY = x, y
    door:SetVisible(false)

    -- The composition: the door's picture as an element, keyed over two seconds.
    self.sequence = CreateCompositionSequence()
    local swing = CreateCompositionElement("Data\\Textures\\Objects\\Door.png")
    swing:SetXY(x, y)
    local keys = swing:GetEffector()
    keys:SetKey(TRACK_X, 0, x)
    keys:SetKey(TRACK_X, 2, x - 40)
    keys:SetKey(TRACK_SCALE, 0, 1)
    keys:SetKey(TRACK_SCALE, 2, 0.6)
    keys:SetKey(TRACK_ANGLE, 0, 0)
    keys:SetKey(TRACK_ANGLE, 2, -0.3)
    keys:SetKey(TRACK_OPACITY, 0, 1)
    keys:SetKey(TRACK_OPACITY, 2, 0)
    self.sequence:AddElement(swing)
    self.sequence:SetDuration(2)
    self.sequence:SetLayer(Game.LAYER_CUTSCENE)
    self.sequence:AttachTo(self.screen)
    self.sequence:SetEndAction("OnDoorOpen", self)
    self.sequence:Play()

    -- Sparkles where the door was, from the particle file and the engine's "particles" picture.
    self.sparkles = CreateParticleSystemEntity("Data\\Effects\\Sparkle.psf", "particles")
    if self.sparkles then
        self.sparkles:SetXY(x, y)
        self.sparkles:SetLayer(Game.LAYER_CUTSCENE)
        self.sparkles:AttachTo(self.screen)
    end

    self.voice = CreateVoiceEntity("hello")
    self.voice:PlaySound(false)  -- once, not in a loop
    self.subtitle = Game.Text(self.screen, "VOICE_HELLO", SCR_W / 2, 610, "FFF0E8D0")
    self.subtitle:SetLayer(Game.LAYER_CUTSCENE)
    Game.Say("cutscene started")
end

-- The door has swung open: the view through the doorway moves. The video's first and last
-- frames are the doorway's picture below it.
function Cutscene:OnDoorOpen()
    if self.sparkles then self.sparkles:Destroy() end
    self.subtitle:Destroy()
    self.video = CreateVideoEntity("Data\\Videos\\Doorway.ogv", "", "", true)
    self.video:SetXY(self.doorX, self.doorY)
    self.video:SetLayer(Game.LAYER_CUTSCENE)
    self.video:AttachTo(self.screen)
    self.video:PlayVideo()
    Game.Say("video started")
end

function Cutscene:OnUpdate(dt)
    if self.video and self.video:IsDone() then
        self.video:Destroy()
        self.video = nil
        Game.Say("cutscene over")
        self.done()
    end
end
