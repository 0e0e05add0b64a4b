-- The game-object scene: N game objects of SIZE x SIZE pixels, each moving by its own velocity
-- (wrapping around at the screen's edges) and turning 0.01 radian a frame. After 10 frames of
-- warm-up it times FRAMES frames, prints and logs "fps=<frames per second>", prints the processor
-- time of a frame ("cpu_ms_per_frame=...") and ends the game.
-- N, SIZE and FRAMES come from the environment; bench/scene/run sets them.
local count = tonumber(os.getenv("N")) or 10000
local size = tonumber(os.getenv("SIZE")) or 32
local frames = tonumber(os.getenv("FRAMES")) or 20
local WARM_UP = 10
local PICTURE, TIMES = "Quad.bmp", "Times.txt"

-- The scene's generator (as bench/QuadScene.h): seed * 1664525 + 1013904223 modulo 2^32.
local seed = 12345
local function NextUnit()
    seed = (seed * 1664525 + 1013904223) % 4294967296
    return math.floor(seed / 256) / 16777216
end

local function LittleEndian(value, bytes)
    local out = {}
    for i = 1, bytes do
        out[i] = string.char(value % 256)
        value = math.floor(value / 256)
    end
    return table.concat(out)
end

-- The quads' texture as a 32-bit picture: the same opaque texels as the LÖVE scene's.
local function WritePicture(fileName)
    local rows = {}
    for y = size - 1, 0, -1 do  -- bottom row first
        local row = {}
        for x = 0, size - 1 do
            local rgb = ((y * size + x) * 2654435761) % 16777216
            row[#row + 1] = string.char(rgb % 256, math.floor(rgb / 256) % 256, math.floor(rgb / 65536), 255)
        end
        rows[#rows + 1] = table.concat(row)
    end
    local pixels = table.concat(rows)
    local file = assert(io.open(fileName, "wb"))
    file:write("BM", LittleEndian(54 + #pixels, 4), LittleEndian(0, 4), LittleEndian(54, 4),
               LittleEndian(40, 4), LittleEndian(size, 4), LittleEndian(size, 4), LittleEndian(1, 2),
               LittleEndian(32, 2), LittleEndian(0, 4), LittleEndian(#pixels, 4), LittleEndian(2835, 4),
               LittleEndian(2835, 4), LittleEndian(0, 4), LittleEndian(0, 4), pixels)
    file:close()
end

local movers = {}
local setXY, setAngle  -- the objects' methods, looked up once as the LÖVE scene looks up its draw
local quad
local frame = 0
local cpuStart
local profiler = Profiler()

function RegisterConsoleCommands() end
function InitResources() end
function PerformExit()
    if quad then DeleteAnimation(quad) end  -- the objects keep copies of their own
    quad = nil
end
function AppFocusLost() end
function AppFocusGain() end

-- The profiler's clock has milliseconds; its report is read back for the measurement.
local function Report()
    profiler:LogResults(TIMES)
    local file = assert(io.open(TIMES, "r"))
    local ms = tonumber(file:read("*a"):match("frames = ([%d.e+-]+) ms"))
    file:close()
    local text = string.format("fps=%.2f", frames * 1000 / math.max(ms, 1))
    Log("scene: " .. count .. " objects of " .. size .. " px, " .. frames .. " frames in " .. ms .. " ms, " .. text)
    print(text)
end

function SceneFrame()
    frame = frame + 1
    if frame == WARM_UP + 1 then
        profiler:ProfileBegin("frames")
        cpuStart = os.clock()
    end
    if frame == WARM_UP + frames + 1 then
        profiler:ProfileEnd("frames")
        -- The process's processor time, all its threads (the render thread's and the rasterizer's too).
        print(string.format("cpu_ms_per_frame=%.2f", (os.clock() - cpuStart) * 1000 / frames))
        Report()
        APP:PerformExit()
        return
    end
    local width, height = SCR_W, SCR_H
    for i = 1, count do
        local m = movers[i]
        local x, y = m.x + m.vx, m.y + m.vy
        if x < 0 then x = x + width elseif x >= width then x = x - width end
        if y < 0 then y = y + height elseif y >= height then y = y - height end
        m.x, m.y, m.angle = x, y, m.angle + 0.01
        local object = m.object
        setXY(object, x, y)
        setAngle(object, m.angle)
    end
    GTimerDoString("SceneFrame()", 0)
end

function StartApplication()
    WritePicture(PICTURE)
    quad = CreateAnimation(PICTURE, 0, 0, size, size, 1, 1)
    quad:SetHotSpot(size / 2, size / 2)
    for i = 1, count do
        local m = {x = NextUnit() * SCR_W, y = NextUnit() * SCR_H, vx = NextUnit() * 4 - 2, vy = NextUnit() * 4 - 2,
                   angle = NextUnit() * 6.283}
        m.object = CGameObject("quad" .. i, quad, m.x, m.y, 0, m.angle, 1, 1)
        movers[i] = m
    end
    if count > 0 then setXY, setAngle = movers[1].object.SetXY, movers[1].object.SetAngle end
    GTimerDoString("SceneFrame()", 0)
end
