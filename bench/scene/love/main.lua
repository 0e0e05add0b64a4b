-- N=... SIZE=... FRAMES=... love bench/scene/love: the game-object scene of bench/scene drawn by
-- LÖVE from Lua: N sprites of SIZE pixels, each moving by its own velocity (wrapping around at
-- the screen's edges) and turning 0.01 radian a frame, one love.graphics.draw a sprite. After 10
-- frames of warm-up it times FRAMES frames and prints "fps=<frames per second>" and the processor
-- time of a frame, all threads ("cpu_ms_per_frame=...").
local count = tonumber(os.getenv("N")) or 10000
local size = tonumber(os.getenv("SIZE")) or 32
local frames = tonumber(os.getenv("FRAMES")) or 20
local WARM_UP = 10
local WIDTH, HEIGHT = 1024, 768

-- The scene's generator (as bench/QuadScene.h): seed * 1664525 + 1013904223 modulo 2^32.
local seed = 12345
local function nextUnit()
    seed = (seed * 1664525 + 1013904223) % 4294967296
    return math.floor(seed / 256) / 16777216
end

local movers = {}
for i = 1, count do
    movers[i] = {x = nextUnit() * WIDTH, y = nextUnit() * HEIGHT, vx = nextUnit() * 4 - 2, vy = nextUnit() * 4 - 2,
                 angle = nextUnit() * 6.283}
end

local image
local half = size / 2

local function step()
    for i = 1, count do
        local m = movers[i]
        local x, y = m.x + m.vx, m.y + m.vy
        if x < 0 then x = x + WIDTH elseif x >= WIDTH then x = x - WIDTH end
        if y < 0 then y = y + HEIGHT elseif y >= HEIGHT then y = y - HEIGHT end
        m.x, m.y, m.angle = x, y, m.angle + 0.01
    end
end

function love.load()
    local data = love.image.newImageData(size, size)
    for i = 0, size * size - 1 do
        local rgb = (i * 2654435761) % 16777216
        local r, g, b = math.floor(rgb / 65536), math.floor(rgb / 256) % 256, rgb % 256
        data:setPixel(i % size, math.floor(i / size), r / 255, g / 255, b / 255, 1)
    end
    image = love.graphics.newImage(data)
    image:setFilter("linear", "linear")
    love.graphics.setBlendMode("alpha")
end

-- The frames and nothing else: no sleeping between them as love.run's own loop does. The frames
-- before the clock starts and the last one are read back as they are presented, so the clock
-- counts only frames the rasterizer has finished.
function love.run()
    love.load()
    local draw = love.graphics.draw
    local start, cpuStart
    local readBack = 0
    for frame = 1, WARM_UP + frames do
        love.event.pump()
        step()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        for i = 1, count do
            local m = movers[i]
            draw(image, m.x, m.y, m.angle, 1, 1, half, half)
        end
        if frame == WARM_UP or frame == WARM_UP + frames then
            love.graphics.captureScreenshot(function() readBack = readBack + 1 end)
        end
        love.graphics.present()
        if frame == WARM_UP then start, cpuStart = love.timer.getTime(), os.clock() end
    end
    local seconds = love.timer.getTime() - start
    local cpu = os.clock() - cpuStart
    if readBack ~= 2 then
        io.stderr:write("love scene: the frames were not read back\n")
        return function() return 1 end
    end
    print(string.format("fps=%.2f", frames / seconds))
    print(string.format("cpu_ms_per_frame=%.2f", cpu * 1000 / frames))
    return function() return 0 end
end
