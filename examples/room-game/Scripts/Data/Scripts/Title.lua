-- The title, a scripted screen: the music volume on a slider, a check box, the book sliding in
-- (a composition) and the start picture pulsing (an effector). A click on the start picture
-- leaves the title for the hall, the first level.
local Title = Class()

local START_X, START_Y = SCR_W / 2, 600

function CTitle(name, screen)
    local self = setmetatable({ screen = screen }, Title)
    Picture("background", "Data\\Textures\\Backgrounds\\Menu.png", SCR_W / 2, SCR_H / 2):AttachTo(screen)
    self:Label("GAMETITLE", 120)

    -- A continuous slider (the default) runs its action in every frame of a drag.
    self:Label("MUSIC", 400)
    self.music = CreateSlider()
    self.music:SetRect(0, 0, 320, 24)
    self.music:SetXY(SCR_W / 2, 440)
    self.music:SetKnobSize(32)
    self.music:SetBackgroundTexture("Data\\Textures\\Gui\\SliderTrack.png")
    self.music:SetFillTexture("Data\\Textures\\Gui\\SliderFill.png")
    self.music:SetKnobTexture("Data\\Textures\\Gui\\SliderKnob.png")
    self.music:SetValue(GM:GetMusicVolume())
    self.music:SetAction("MusicVolume", self)
    self:Control(self.music)

    self.hints = CreateCheckBox()
    self.hints:SetRect(0, 0, 48, 48)
    self.hints:SetXY(SCR_W / 2 - 100, 510)
    self.hints:SetOnTexture("Data\\Textures\\Gui\\CheckOn.png")
    self.hints:SetOffTexture("Data\\Textures\\Gui\\CheckOff.png")
    self.hints:SetAction("Hints", self)  -- a click turns it over, then runs the action
    self:Control(self.hints)
    self:Label("HINTS", 510)

    -- The book slides in from the left. An element is placed by its hot spot, the picture's
    -- top-left corner unless SetHotSpot moves it.
    local book = CreateCompositionElement("Data\\Textures\\Objects\\Book.png")
    local slide = book:GetEffector()
    slide:SetKey(1, 0, -200)
    slide:SetKey(1, 1.2, SCR_W / 2 - 40)  -- the book is 80 wide
    slide:SetKey(2, 0, 200)
    slide:SetSmoothMode(1, true)
    local sequence = CreateCompositionSequence()
    sequence:AddElement(book)
    sequence:SetDuration(1.5)  -- without a length its time stands still and the end action never runs
    sequence:SetEndAction("BookShown", self)
    sequence:SetLayer(LAYER_OVERLAYS)
    sequence:AttachTo(screen)
    -- By default a sequence destroys itself, with its elements, at its end, and a handle kept
    -- to it dies then; this one stays, and the book with it.
    sequence:SetDestroysOnEnd(false)
    sequence:Play()

    -- The start picture, found by the mouse once registered, grows and shrinks for ever.
    local start = Picture("start", "Data\\Textures\\Gui\\ButtonUp.png", START_X, START_Y, LAYER_OVERLAYS)
    screen:RegisterGameObject(start)
    local pulse = CreateAnimationEffector()
    pulse:SetKey(5, 0, 1)
    pulse:SetKey(5, 0.5, 1.1)
    pulse:SetKey(5, 1, 1)
    pulse:SetSmoothMode(5, true)
    pulse:SetMode(4)  -- loop
    pulse:AttachTo(start)
    pulse:Play()
    self:Label("START", START_Y):SetLayer(LAYER_OVERLAYS + 1)

    Say("title shown")
    return self
end

function Title:Label(key, y)
    local line = CreateTextEntityWOLocalization(FONT, GetString(key))
    line:SetXY(SCR_W / 2, y)
    line:SetLayer(LAYER_OVERLAYS)
    line:AttachTo(self.screen)
    return line
end

function Title:Control(control)
    control:SetLayer(LAYER_OVERLAYS)
    control:AttachTo(self.screen)
end

function Title:MusicVolume()
    GM:SetMusicVolume(self.music:GetValue())
end

function Title:Hints()
    Say("hints " .. (self.hints:GetState() == 1 and "on" or "off"))
end

function Title:BookShown()
    Say("the book is in place")
end

function Title:OnObjectMouseDown(object)
    if object:GetName() ~= "start" then return end
    PlaySound("click")
    Say("title left")
    -- A scripted screen goes with Destroy (at the start of the next frame); the level is built now.
    self.screen:Destroy()
    load_level("CHall", "Data/Scripts/Levels/Hall.lua")
end
