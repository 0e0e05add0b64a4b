-- The sample game's first script: runs before the window exists.
function RegisterConsoleCommands()
end

function InitResources()
end

function StartApplication()
    print("The sample game has started on a " .. SCR_W .. " x " .. SCR_H .. " screen.")
end

function PerformExit()
end

function AppFocusLost()
end

function AppFocusGain()
end
