-- The sample game's first script: runs before the window exists.
function RegisterConsoleCommands()
end

function InitResources()
end

-- Key-frame tracks of an effector (see "AnimationEffector"): 3 turns its target, 5 scales it.
local TRACK_ANGLE, TRACK_SCALE = 3, 5
local MODE_LOOP, MODE_PING_PONG = 4, 8

-- The opening scene: a row of the game's own pictures, each turning or breathing on its own
-- key-frame effector. A game object is owned by the engine; the script keeps a handle to it.
local function ShowOpeningScene()
    -- The menu background behind everything: drawn first, at depth 0, about its centre.
    local background = CreateAnimationByTextureName("Data\\Textures\\Backgrounds\\Menu.png")
    CGameObject("background", background, SCR_W / 2, SCR_H / 2, 0, 0, SCR_W / 1024, SCR_H / 768)
    -- One picture strip of the game's cursors: eleven 80 x 80 frames at 10 frames a second. A
    -- game object draws its own copy of the animation it is given.
    local glass = CreateAnimation("Data\\Textures\\Cursors\\MagnifyingGlass.png", 0, 0, 80, 80, 11, 10)
    glass:SetHotSpot(40, 40)  -- turn and scale about the picture's centre
    glass:Play()
    local count = 6
    for i = 1, count do
        local object = CGameObject("glass" .. i, glass, SCR_W * i / (count + 1), SCR_H / 2, i, 0, 1.5, 1.5)
        local motion = CreateAnimationEffector()
        motion:AttachTo(object)
        if i % 2 == 1 then
            motion:SetKey(TRACK_ANGLE, 0, 0)
            motion:SetKey(TRACK_ANGLE, 3, 2 * math.pi)
            motion:SetMode(MODE_LOOP)
        else
            motion:SetKey(TRACK_SCALE, 0, 1.5)
            motion:SetKey(TRACK_SCALE, 1, 2.5)
            motion:SetMode(MODE_LOOP + MODE_PING_PONG)
        end
        motion:Play()
    end
end

function StartApplication()
    print("The sample game has started on a " .. SCR_W .. " x " .. SCR_H .. " screen.")
    ShowOpeningScene()
    LoadMusic("theme", "Data\\Music\\Theme.wav")
    PlayMusic("theme", true)
end

function PerformExit()
end

function AppFocusLost()
end

function AppFocusGain()
end
