<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>kvt</name>
    <message>
        <source>关于 %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>%1 版</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>电动位移台控制面板</source>
        <translation>Motorized stage control panel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>位置点</source>
        <translation>Named positions</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>记下这些地址的当前位置：</source>
        <translation>Save the current positions of these addresses:</translation>
    </message>
    <message>
        <source>前往</source>
        <translation>Go to</translation>
    </message>
    <message>
        <source>插入方案表</source>
        <translation>Insert into program</translation>
    </message>
    <message>
        <source>重命名…</source>
        <translation>Rename…</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>记下</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>导入…</source>
        <translation>Import…</translation>
    </message>
    <message>
        <source>新名称：</source>
        <translation>New name:</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>位置点…</source>
        <translation>Named positions…</translation>
    </message>
    <message>
        <source>移动到</source>
        <translation>Move to</translation>
    </message>
    <message>
        <source>目标位置，单位与行程相同</source>
        <translation>The position to move to, in the unit of the travel</translation>
    </message>
    <message>
        <source>目标:</source>
        <translation>Target:</translation>
    </message>
    <message>
        <source>Ctrl+→ 向REMOTE方向、Ctrl+← 向LOCAL方向点动一次（行程为面板上的行程）</source>
        <translation>Ctrl+→ jogs once toward REMOTE, Ctrl+← toward LOCAL, by the panel's travel</translation>
    </message>
    <message>
        <source>自定义平台</source>
        <translation>Custom stage</translation>
    </message>
    <message>
        <source>平台选择</source>
        <translation>Stage kind</translation>
    </message>
    <message>
        <source>类型:</source>
        <translation>Kind:</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>步距角:</source>
        <translation>Step angle:</translation>
    </message>
    <message>
        <source>丝杠导程:</source>
        <translation>Screw lead:</translation>
    </message>
    <message>
        <source>细分数:</source>
        <translation>Microsteps:</translation>
    </message>
    <message>
        <source>传动比:</source>
        <translation>Gear ratio:</translation>
    </message>
    <message>
        <source>计算公式</source>
        <translation>Formula</translation>
    </message>
    <message>
        <source>单步位移:</source>
        <translation>Step travel:</translation>
    </message>
    <message>
        <source>单位:</source>
        <translation>Unit:</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>移动参数</source>
        <translation>Motion</translation>
    </message>
    <message>
        <source>启动爬坡率:</source>
        <translation>Ramp rate:</translation>
    </message>
    <message>
        <source>单步精度:</source>
        <translation>Step precision:</translation>
    </message>
    <message>
        <source>精度细分:</source>
        <translation>Microsteps:</translation>
    </message>
    <message>
        <source>启动速度:</source>
        <translation>Start speed:</translation>
    </message>
    <message>
        <source>按键速度:</source>
        <translation>Key speed:</translation>
    </message>
    <message>
        <source>设备参数</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>设备地址:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>衰减方式:</source>
        <translation>Decay mode:</translation>
    </message>
    <message>
        <source>返回参数:</source>
        <translation>Report back:</translation>
    </message>
    <message>
        <source>光栅尺:</source>
        <translation>Linear scale:</translation>
    </message>
    <message>
        <source>输入控制功能</source>
        <translation>Control input</translation>
    </message>
    <message>
        <source>允许控制输入</source>
        <translation>Allow control input</translation>
    </message>
    <message>
        <source>输入功能选择:</source>
        <translation>Input function:</translation>
    </message>
    <message>
        <source>返回开关消息</source>
        <translation>Report switch</translation>
    </message>
    <message>
        <source>R方向停止</source>
        <translation>Stop direction R</translation>
    </message>
    <message>
        <source>L方向停止</source>
        <translation>Stop direction L</translation>
    </message>
    <message>
        <source>执行G命令</source>
        <translation>Run G command</translation>
    </message>
    <message>
        <source>定时脉冲输出</source>
        <translation>Timed pulse output</translation>
    </message>
    <message>
        <source>允许脉冲输出</source>
        <translation>Allow pulse output</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>默认设置</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>脉冲设置</source>
        <translation>Pulse settings</translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>High level</translation>
    </message>
    <message>
        <source>低电平</source>
        <translation>Low level</translation>
    </message>
    <message>
        <source>脉冲次数</source>
        <translation>Pulse count</translation>
    </message>
    <message>
        <source>输出脉冲</source>
        <translation>Output pulses</translation>
    </message>
    <message>
        <source>顺序或同步运行选择</source>
        <translation>Sequential or synchronized run</translation>
    </message>
    <message>
        <source>多址顺序</source>
        <translation>Sequential</translation>
    </message>
    <message>
        <source>二维同步</source>
        <translation>2-axis sync</translation>
    </message>
    <message>
        <source>三维同步</source>
        <translation>3-axis sync</translation>
    </message>
    <message>
        <source>四维同步</source>
        <translation>4-axis sync</translation>
    </message>
    <message>
        <source>运行控制</source>
        <translation>Run control</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>延时:</source>
        <translation>Delay:</translation>
    </message>
    <message>
        <source>自动顺序</source>
        <translation>Auto order</translation>
    </message>
    <message>
        <source>地址:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>方向:</source>
        <translation>Direction:</translation>
    </message>
    <message>
        <source>速度:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>行程:</source>
        <translation>Travel:</translation>
    </message>
    <message>
        <source>循环:</source>
        <translation>Cycles:</translation>
    </message>
    <message>
        <source>点动执行</source>
        <translation>Jog</translation>
    </message>
    <message>
        <source>平移台复位</source>
        <translation>Reset stage</translation>
    </message>
    <message>
        <source>光阑位置</source>
        <translation>Aperture</translation>
    </message>
    <message>
        <source>添加方案</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>运行方案</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>删减方案</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>清空方案</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>当前这一步（同步方式：当前这一组）走完后不再发送指令 (Esc)</source>
        <translation>Send nothing more once the current step (synchronized: the current group) has ended (Esc)</translation>
    </message>
    <message>
        <source>COM 口选择</source>
        <translation>COM port</translation>
    </message>
    <message>
        <source>显示/隐藏记录</source>
        <translation>Show/hide the log</translation>
    </message>
    <message>
        <source>运行指示</source>
        <translation>Run status</translation>
    </message>
    <message>
        <source>显示置零</source>
        <translation>Zero display</translation>
    </message>
    <message>
        <source>完成:</source>
        <translation>Done:</translation>
    </message>
    <message>
        <source>总数:</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>位置:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>平移台类型：</source>
        <translation>Stage type:</translation>
    </message>
    <message>
        <source>单步精度</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>按键移动速度：</source>
        <translation>Key speed:</translation>
    </message>
    <message>
        <source>脉冲输出功能</source>
        <translation>Pulse output</translation>
    </message>
    <message>
        <source>脉冲输出</source>
        <translation>Pulse output</translation>
    </message>
    <message>
        <source>保存方案</source>
        <translation>Save program</translation>
    </message>
    <message>
        <source>调入方案</source>
        <translation>Load program</translation>
    </message>
    <message>
        <source>带光栅尺</source>
        <translation>With linear scale</translation>
    </message>
    <message>
        <source>步进因子：</source>
        <translation>Step factor:</translation>
    </message>
    <message>
        <source>启动速度：</source>
        <translation>Start speed:</translation>
    </message>
    <message>
        <source>细分设置：</source>
        <translation>Microsteps:</translation>
    </message>
    <message>
        <source>设备地址：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>控制器型号:</source>
        <translation>Controller model:</translation>
    </message>
    <message>
        <source>扫描图案…</source>
        <translation>Scan pattern…</translation>
    </message>
    <message>
        <source>关于 %1(&amp;A)...</source>
        <translation>About %1(&amp;A)...</translation>
    </message>
    <message>
        <source>连接成功</source>
        <translation> connected</translation>
    </message>
    <message>
        <source>控制器</source>
        <translation>Controller </translation>
    </message>
    <message>
        <source>请选择正确的COM端口号!</source>
        <translation>Please choose a valid COM port!</translation>
    </message>
    <message>
        <source>写控制器参数完毕！</source>
        <translation>Controller settings written!</translation>
    </message>
    <message>
        <source>请选择维度</source>
        <translation>Please choose the axes</translation>
    </message>
    <message>
        <source>请先打开串口！</source>
        <translation>Please open the serial port first!</translation>
    </message>
    <message>
        <source>可控制@1-@F任意地址的多个控制器顺序运行！</source>
        <translation>Runs several controllers at any addresses @1-@F one after another!</translation>
    </message>
    <message>
        <source>可使地址分别为@1、@2的两维控制器组同步运行！</source>
        <translation>Runs the two-axis group at addresses @1, @2 synchronized!</translation>
    </message>
    <message>
        <source>方案执行完毕!</source>
        <translation>Program finished!</translation>
    </message>
    <message>
        <source>请选择正确的设备地址！</source>
        <translation>Please choose a valid device address!</translation>
    </message>
    <message>
        <source>请选择正确的细分数！</source>
        <translation>Please choose a valid microstep number!</translation>
    </message>
    <message>
        <source>请选择正确的步进因子！</source>
        <translation>Please choose a valid step factor!</translation>
    </message>
    <message>
        <source>请选择正确的启动速度！</source>
        <translation>Please choose a valid start speed!</translation>
    </message>
    <message>
        <source>请选择正确的默认速度！</source>
        <translation>Please choose a valid key speed!</translation>
    </message>
    <message>
        <source>两维同步时，加载的方案数量有错！</source>
        <translation>2-axis sync: the number of loaded steps is wrong!</translation>
    </message>
    <message>
        <source>三维同步时，加载的方案数量有错！</source>
        <translation>3-axis sync: the number of loaded steps is wrong!</translation>
    </message>
    <message>
        <source>四维同步时，加载的方案数量有错！</source>
        <translation>4-axis sync: the number of loaded steps is wrong!</translation>
    </message>
    <message>
        <source>没有方案</source>
        <translation>No program</translation>
    </message>
    <message>
        <source>同步运行时，各维指令间隔排放，循环应为1。

整个方案编写完成后，可循环运行，循环可&gt;1。</source>
        <translation>In a synchronized run the axes' steps alternate; cycles must be 1.

Once the whole program is written, it can run in cycles (cycles &gt; 1).</translation>
    </message>
    <message>
        <source>二维同步只能使用地址为@1、@2的控制器！</source>
        <translation>2-axis sync can only use the controllers at @1, @2!</translation>
    </message>
    <message>
        <source>三维同步只能使用地址为@1、@2、@3的控制器！</source>
        <translation>3-axis sync can only use the controllers at @1, @2, @3!</translation>
    </message>
    <message>
        <source>四维同步只能使用地址为@1、@2、@3、@4的控制器！</source>
        <translation>4-axis sync can only use the controllers at @1, @2, @3, @4!</translation>
    </message>
    <message>
        <source>方案已清空!</source>
        <translation>Program cleared!</translation>
    </message>
    <message>
        <source>请先选择控制器地址！</source>
        <translation>Please select a controller address first!</translation>
    </message>
    <message>
        <source>请选择电动台类型!</source>
        <translation>Please choose the stage type!</translation>
    </message>
    <message>
        <source>请选择正确的细分数！细分数影响分辨率。</source>
        <translation>Please choose a valid microstep number! The microsteps set the resolution.</translation>
    </message>
    <message>
        <source>该址控制器没有响应，请检查控制器地址和硬件连接!</source>
        <translation>The controller at this address does not answer. Please check the address and the wiring!</translation>
    </message>
    <message>
        <source>扫描完毕！控制器没有打开或者不存在。</source>
        <translation>Scan finished! No controller is switched on or present.</translation>
    </message>
    <message>
        <source>"方案运行，请稍后读取设置!</source>
        <translation>"A program is running; read the settings later!</translation>
    </message>
    <message>
        <source>"请选择电动台的分辨率。"</source>
        <translation>"Please choose the resolution of the stage."</translation>
    </message>
    <message>
        <source>请输入电动台的分辨率。例如0.001。</source>
        <translation>Please enter the resolution of the stage, e.g. 0.001.</translation>
    </message>
    <message>
        <source>可使地址分别为@1、@2、@3的三维控制器组同步运行！</source>
        <translation>Runs the three-axis group at addresses @1, @2, @3 synchronized!</translation>
    </message>
    <message>
        <source>可使地址分别为@1、@2、@3、@4的四维控制器组同步运行！</source>
        <translation>Runs the four-axis group at addresses @1, @2, @3, @4 synchronized!</translation>
    </message>
    <message>
        <source>平移台的分辨率是:</source>
        <translation>Resolution of the translation stage: </translation>
    </message>
    <message>
        <source>旋转台的分辨率是:</source>
        <translation>Resolution of the rotation stage: </translation>
    </message>
    <message>
        <source>电动光阑分辨率是:</source>
        <translation>Resolution of the motorized aperture: </translation>
    </message>
    <message>
        <source>升降台的分辨率是:</source>
        <translation>Resolution of the lift stage: </translation>
    </message>
    <message>
        <source>超时！</source>
        <translation> timed out! </translation>
    </message>
    <message>
        <source>扫描完毕！探测到的控制器地址为：</source>
        <translation>Scan finished! Controllers found at: </translation>
    </message>
    <message>
        <source> 的控制器指令！</source>
        <translation>!</translation>
    </message>
    <message>
        <source>应该编写地址为 </source>
        <translation>Expected a step for the controller at </translation>
    </message>
    <message>
        <source>平移台分辨率(mm) = 丝杠导程×步距角÷360÷细分数；&#xd;

旋转台分辨率(deg) = 步距角÷细分数÷传动比。</source>
        <translation>Translation stage resolution (mm) = screw lead × step angle ÷ 360 ÷ microsteps;&#xd;

Rotation stage resolution (deg) = step angle ÷ microsteps ÷ gear ratio.</translation>
    </message>
    <message>
        <source>正在输出时间脉冲!</source>
        <translation>Timed pulses are being output!</translation>
    </message>
    <message>
        <source>保存后要删除待运行的方案吗？</source>
        <translation>Delete the program waiting to run after saving it?</translation>
    </message>
    <message>
        <source>请在参数设置中允许脉冲输出！</source>
        <translation>Please allow pulse output in the settings!</translation>
    </message>
    <message>
        <source>要保存的方案有</source>
        <translation>The program to save has </translation>
    </message>
    <message>
        <source>条命令，确定保存吗？</source>
        <translation> steps. Save it?</translation>
    </message>
    <message>
        <source>       版本%1&#xd;
1.选择对应的Com口连接(Connect)&#xd;
2.用‘扫描’按钮扫描控制器地址&#xd;
3.选择对应的控制器地址&#xd;
4.用‘点动执行’按钮运行移动台&#xd;
</source>
        <translation>       Version %1&#xd;
1. Choose the COM port and connect (Connect)&#xd;
2. Scan the controller addresses with the 'Scan' button&#xd;
3. Choose the controller address&#xd;
4. Move the stage with the 'Jog' button&#xd;
</translation>
    </message>
    <message>
        <source>5.注意：底座上的插头经10万次以上插拔后，插座上的铜片可能会松动，如果控制器出现红灯时亮时灭等接触不良现象。请把底座的铜片往中心拨0.5毫米即可(用小螺丝刀)</source>
        <translation>5. Note: after more than 100,000 plug cycles the copper contacts of the socket in the base may loosen. If the controller's red light flickers or other signs of a bad contact appear, bend the base's copper contacts 0.5 mm towards the centre (with a small screwdriver)</translation>
    </message>
    <message>
        <source>请输入要移动到的位置。</source>
        <translation>enter the position to move to.</translation>
    </message>
    <message>
        <source>%1的位置未知，要从显示的位置%2移动到%3吗？</source>
        <translation>the position of %1 is unknown. move from the shown %2 to %3?</translation>
    </message>
    <message>
        <source>%1已在%2，未发送指令。</source>
        <translation>%1 is already at %2; nothing was sent.</translation>
    </message>
    <message>
        <source>%1已移动到%2。</source>
        <translation>%1 moved to %2.</translation>
    </message>
    <message>
        <source>%1已移动到%2，不是目标%3：行程只能是整数个脉冲（每个脉冲%4）。</source>
        <translation>%1 moved to %2, not the target %3: a move is a whole number of pulses (%4 each).</translation>
    </message>
    <message>
        <source>移动未执行：%1，%2。</source>
        <translation>move not carried out: %1, %2.</translation>
    </message>
    <message>
        <source>移动%1到目标位置</source>
        <translation>moving %1 to its target</translation>
    </message>
    <message>
        <source>扫描图案</source>
        <translation>Scan pattern</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>光栅</source>
        <translation>Raster</translation>
    </message>
    <message>
        <source>蛇形</source>
        <translation>Serpentine</translation>
    </message>
    <message>
        <source>形状:</source>
        <translation>Shape:</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>起点</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>步距</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>点数</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>快轴:</source>
        <translation>Fast axis:</translation>
    </message>
    <message>
        <source>停留(ms):</source>
        <translation>Dwell (ms):</translation>
    </message>
    <message>
        <source>遍数:</source>
        <translation>Passes:</translation>
    </message>
    <message>
        <source>共%1个点（上限%2）</source>
        <translation>%1 points (at most %2)</translation>
    </message>
    <message>
        <source>追加到方案末尾</source>
        <translation>Append to the program</translation>
    </message>
    <message>
        <source>替换现有方案</source>
        <translation>Replace the program</translation>
    </message>
    <message>
        <source>用图案的%1步替换现有的%2步方案吗？</source>
        <translation>replace the program's %2 steps with the pattern's %1 steps?</translation>
    </message>
    <message>
        <source>写入方案</source>
        <translation>Write to program</translation>
    </message>
    <message>
        <source>图案共%1个点，超过上限%2个点。</source>
        <translation>the pattern has %1 points, more than the limit of %2.</translation>
    </message>
    <message>
        <source>光栅和蛇形需要两个不同的地址。</source>
        <translation>a raster or a serpentine needs two different addresses.</translation>
    </message>
    <message>
        <source>每个轴需要1..15的地址、至少1个点以及有效的起点和步距。</source>
        <translation>each axis needs an address 1..15, at least 1 point and a valid start and step.</translation>
    </message>
    <message>
        <source>遍数至少为1，停留为0..16777215毫秒。</source>
        <translation>passes must be at least 1 and the dwell 0..16777215 ms.</translation>
    </message>
    <message>
        <source>点数多于1时步距不能为0。</source>
        <translation>the step cannot be 0 with more than one point.</translation>
    </message>
    <message>
        <source>二维同步只能写地址为@1、@2的光栅或蛇形；直线请用多址顺序。</source>
        <translation>2-axis sync takes a raster or serpentine on @1 and @2 only; write a line in sequential mode.</translation>
    </message>
    <message>
        <source>二维同步运行时各点之间不停留：请把停留设为0，或选多址顺序。</source>
        <translation>a 2-axis sync run does not pause at its points: set the dwell to 0 or choose sequential mode.</translation>
    </message>
    <message>
        <source>图案只能写成多址顺序或二维同步的方案。</source>
        <translation>a pattern is written for sequential or 2-axis sync mode only.</translation>
    </message>
    <message>
        <source>@%1还没有选择电动台类型，不知道它的分辨率。</source>
        <translation>@%1 has no stage type chosen: its resolution is unknown.</translation>
    </message>
    <message>
        <source>速度须为1..19档。</source>
        <translation>the speed must be 1..19.</translation>
    </message>
    <message>
        <source>位置记录文件 %1 无法打开：%2</source>
        <translation>The position log %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>位置记录文件 %1 无法写入：%2。位置记录已停止，运行照常继续。</source>
        <translation>The position log %1 cannot be written: %2. The position log has stopped; the run goes on.</translation>
    </message>
    <message>
        <source>记录到 %1</source>
        <translation>logging to %1</translation>
    </message>
    <message>
        <source>未记录</source>
        <translation>not logging</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)|*.csv||</source>
        <translation>CSV files (*.csv)|*.csv||</translation>
    </message>
    <message>
        <source>请输入位置点的名称。</source>
        <translation>Please enter a name for the named position.</translation>
    </message>
    <message>
        <source>位置点的名称不能含制表符或换行等控制字符，且不超过%1个字节。</source>
        <translation>A named position's name holds no tabs, line breaks or other control characters, and at most %1 bytes.</translation>
    </message>
    <message>
        <source>请至少选择一个地址。</source>
        <translation>Please choose at least one address.</translation>
    </message>
    <message>
        <source>%1的位置未知，不能记为位置点。请先复位或显示置零。</source>
        <translation>The position of %1 is unknown and cannot be saved. Reset the stage or zero the display first.</translation>
    </message>
    <message>
        <source>位置点“%1”已存在，要替换吗？</source>
        <translation>The named position "%1" exists. Replace it?</translation>
    </message>
    <message>
        <source>位置点“%1”已替换。</source>
        <translation>Named position "%1" replaced.</translation>
    </message>
    <message>
        <source>没有名为“%1”的位置点。</source>
        <translation>There is no named position "%1".</translation>
    </message>
    <message>
        <source>已有名为“%1”的位置点。</source>
        <translation>A named position "%1" exists already.</translation>
    </message>
    <message>
        <source>已在位置点“%1”，无需移动。</source>
        <translation>Already at the named position "%1"; nothing to move.</translation>
    </message>
    <message>
        <source>%1记下时的单位是%2，与现在不同，未移动。</source>
        <translation>%1 was saved in %2, which is not its unit now; nothing moved.</translation>
    </message>
    <message>
        <source>%1没有选择电动台类型，无法计算移动。</source>
        <translation>No stage type is chosen for %1; its move cannot be computed.</translation>
    </message>
    <message>
        <source>同步方案中，位置点的地址须正好是%1。</source>
        <translation>In a synchronized program the named position must hold exactly %1.</translation>
    </message>
    <message>
        <source>同步方案中，只能在一组的开头（第%1步之前）插入。</source>
        <translation>In a synchronized program a named position goes in at the start of a group (before step %1).</translation>
    </message>
    <message>
        <source>位置点文件第%1行：%2</source>
        <translation>Named positions file, line %1: %2</translation>
    </message>
    <message>
        <source>不是位置点文件（第一行应为“%1”）</source>
        <translation>not a named positions file (the first line should be "%1")</translation>
    </message>
    <message>
        <source>应为名称，然后是用制表符分开的“@地址=位置”</source>
        <translation>expected a name, then "@address=position" pieces separated by tabs</translation>
    </message>
    <message>
        <source>无法识别“%1”，应为如“@1=12.5 mm”</source>
        <translation>cannot read "%1"; expected e.g. "@1=12.5 mm"</translation>
    </message>
    <message>
        <source>%1出现了两次</source>
        <translation>%1 appears twice</translation>
    </message>
    <message>
        <source>名称“%1”出现了两次</source>
        <translation>the name "%1" appears twice</translation>
    </message>
    <message>
        <source>位置点文件太大（最多%1字节），未导入。</source>
        <translation>The named positions file is too large (at most %1 bytes); nothing was imported.</translation>
    </message>
    <message>
        <source>位置点太多（最多%1个），未保存。</source>
        <translation>Too many named positions (at most %1); nothing was saved.</translation>
    </message>
    <message>
        <source>位置点文件 %1 无法读取：%2</source>
        <translation>Named positions file %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>位置点文件 %1 无法保存：%2</source>
        <translation>Named positions file %1 cannot be saved: %2</translation>
    </message>
    <message>
        <source>已导入%1个位置点，其中%2个替换了同名的位置点。</source>
        <translation>Imported %1 named positions; %2 of them replaced one of the same name.</translation>
    </message>
    <message>
        <source>已导出%1个位置点。</source>
        <translation>Exported %1 named positions.</translation>
    </message>
    <message>
        <source>已记下位置点“%1”。</source>
        <translation>Saved the named position "%1".</translation>
    </message>
    <message>
        <source>%1的位置未知，按记下的位置计算的移动可能不对，仍要前往吗？</source>
        <translation>The position of %1 is unknown, so the move computed to the named position may be wrong. Go there anyway?</translation>
    </message>
    <message>
        <source>还没有位置点。</source>
        <translation>No named positions yet.</translation>
    </message>
    <message>
        <source>要删除位置点“%1”吗？</source>
        <translation>Delete the named position "%1"?</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>请键入一个整数。</source>
        <translation>Please enter an integer.</translation>
    </message>
    <message>
        <source>请键入一个数。</source>
        <translation>Please enter a number.</translation>
    </message>
    <message>
        <source>“请填入一个在%1和%2之间的整数。”</source>
        <translation>"Please enter an integer between %1 and %2."</translation>
    </message>
    <message>
        <source>“请填入一个在%1和%2之间的数字。”</source>
        <translation>"Please enter a number between %1 and %2."</translation>
    </message>
    <message>
        <source>“请填入不多于%1个的字符。”</source>
        <translation>"Please enter no more than %1 characters."</translation>
    </message>
    <message>
        <source>控制器重启!</source>
        <translation>Controller restarted!</translation>
    </message>
    <message>
        <source>串口关闭时仍有%1个字节未能发出。</source>
        <translation>%1 bytes could not be sent before the serial port closed.</translation>
    </message>
    <message>
        <source>正在扫描中.......</source>
        <translation>Scanning.......</translation>
    </message>
    <message>
        <source>请等待提示扫描结果！</source>
        <translation>Please wait for the scan result!</translation>
    </message>
    <message>
        <source>方案文件 %1 无法保存：%2</source>
        <translation>Program file %1 cannot be saved: %2</translation>
    </message>
    <message>
        <source>方案文件 %1 无法读取：%2</source>
        <translation>Program file %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>内存不足，操作未完成。</source>
        <translation>Out of memory; the operation was not completed.</translation>
    </message>
    <message>
        <source>暂停期间收到的应答过多，已丢弃%1条。</source>
        <translation>Too many replies came during the pause; %1 were dropped.</translation>
    </message>
    <message>
        <source>串口%1已断开（适配器被拔出或已被关闭）。</source>
        <translation>The port %1 is gone (the adapter was unplugged or closed).</translation>
    </message>
    <message>
        <source>运行已停止：已完成%1步，共%2步。</source>
        <translation>Run stopped: %1 of %2 steps done.</translation>
    </message>
    <message>
        <source>未选择串口</source>
        <translation>no port chosen</translation>
    </message>
    <message>
        <source>%1 已打开</source>
        <translation>%1 open</translation>
    </message>
    <message>
        <source>%1 未打开</source>
        <translation>%1 closed</translation>
    </message>
    <message>
        <source>空闲</source>
        <translation>idle</translation>
    </message>
    <message>
        <source>正在读取%1</source>
        <translation>reading %1</translation>
    </message>
    <message>
        <source>正在写入%1</source>
        <translation>writing %1</translation>
    </message>
    <message>
        <source>正在扫描%1（共15个地址）</source>
        <translation>scanning %1 of 15</translation>
    </message>
    <message>
        <source>点动%1</source>
        <translation>jogging %1</translation>
    </message>
    <message>
        <source>运行第%1步，共%2步</source>
        <translation>running step %1 of %2</translation>
    </message>
    <message>
        <source>运行第%1组，共%2组</source>
        <translation>running group %1 of %2</translation>
    </message>
    <message>
        <source>平移台复位%1</source>
        <translation>stage reset %1</translation>
    </message>
    <message>
        <source>正在停止：等待%1当前移动结束（约%2）</source>
        <translation>stopping: waiting for the current move of %1 to end (about %2)</translation>
    </message>
    <message>
        <source>正在停止，%1还需约%2</source>
        <translation>stopping, %1 about %2 left</translation>
    </message>
    <message>
        <source>脉冲输出%1</source>
        <translation>pulse output %1</translation>
    </message>
    <message>
        <source>线路正忙：请等当前操作结束后再输出脉冲。</source>
        <translation>the line is busy: start the pulse output when the current operation has ended.</translation>
    </message>
    <message>
        <source>脉冲输出正在等待%1的回复，线路占用中，请稍后再试。</source>
        <translation>the pulse output waits for the reply of %1: the line is busy, try again shortly.</translation>
    </message>
    <message>
        <source>扫描最多还需%1</source>
        <translation>scan ends within %1</translation>
    </message>
    <message>
        <source>已用 %1</source>
        <translation>elapsed %1</translation>
    </message>
    <message>
        <source>剩余 %1</source>
        <translation>left %1</translation>
    </message>
    <message>
        <source>预计 %1</source>
        <translation>estimated %1</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>平移台类型</source>
        <translation>Stage type</translation>
    </message>
    <message>
        <source>运动中</source>
        <translation>moving</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>速度 %1，实测 %2</source>
        <translation>speed %1, measured %2</translation>
    </message>
    <message>
        <source>限位</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>设置限位…</source>
        <translation>set limits…</translation>
    </message>
    <message>
        <source>确认位置</source>
        <translation>confirm position</translation>
    </message>
    <message>
        <source>%1的限位</source>
        <translation>limits of %1</translation>
    </message>
    <message>
        <source>下限：</source>
        <translation>lower limit:</translation>
    </message>
    <message>
        <source>上限：</source>
        <translation>upper limit:</translation>
    </message>
    <message>
        <source>留空表示不设该限位。</source>
        <translation>leave a field blank for no limit on that side.</translation>
    </message>
    <message>
        <source>（单位未定）</source>
        <translation>(unit not chosen)</translation>
    </message>
    <message>
        <source>%1“%2”不是数字。</source>
        <translation>the %1 "%2" is not a number.</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>lower limit</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>upper limit</translation>
    </message>
    <message>
        <source>下限大于上限，限位未修改。</source>
        <translation>the lower limit is above the upper limit; the limits were not changed.</translation>
    </message>
    <message>
        <source>位置记录</source>
        <translation>Position log</translation>
    </message>
    <message>
        <source>选择文件…</source>
        <translation>Choose file…</translation>
    </message>
    <message>
        <source>每次移动结束时，在CSV文件末尾追加一行：时间、地址、位置、单位、位置是否可信、由什么引起</source>
        <translation>At the end of every move, one line is added to the CSV file: time, address, position, unit, whether the position is known, what started the move</translation>
    </message>
    <message>
        <source>以上方案循环执行%1次</source>
        <translation>The program above runs %1 times</translation>
    </message>
    <message>
        <source>方案共%1步，循环%2次后过长，无法运行。</source>
        <translation>The program has %1 steps; %2 cycles make it too long to run.</translation>
    </message>
    <message>
        <source>文件末尾有%1行不足一条完整的命令，已忽略。</source>
        <translation>%1 lines at the end of the file do not make a whole step and were ignored.</translation>
    </message>
    <message>
        <source>方案正在运行，运行结束后才能切换运行方式！</source>
        <translation>A program is running; the run mode can be changed once it has ended!</translation>
    </message>
    <message>
        <source>方案正在运行，运行结束后才能调入方案！</source>
        <translation>A program is running; a program can be loaded once it has ended!</translation>
    </message>
    <message>
        <source>方案正在运行，运行结束后才能修改方案！</source>
        <translation>A program is running; the program can be changed once it has ended!</translation>
    </message>
    <message>
        <source>这样修改后，第%1步所在的同步组不再是@1～@%2各一条指令，修改未执行！</source>
        <translation>After this change the synchronized group of step %1 would no longer hold one step each for @1 to @%2; nothing was changed!</translation>
    </message>
    <message>
        <source>%1还没有选择平移台类型，无法换算行程。请先在面板上为它选择平移台类型！</source>
        <translation>No stage type has been chosen for %1, so its travel cannot be turned into pulses. Choose its stage type on the panel first!</translation>
    </message>
    <message>
        <source>同步运行时各步没有延时，延时不能修改！</source>
        <translation>Synchronized steps have no delay; the delay cannot be changed!</translation>
    </message>
    <message>
        <source>只能移动相邻的几行，请重新选择！</source>
        <translation>Only adjacent rows can be moved; please select again!</translation>
    </message>
    <message>
        <source>方案表…</source>
        <translation>Program table…</translation>
    </message>
    <message>
        <source>方案表与路径图</source>
        <translation>Program table and path</translation>
    </message>
    <message>
        <source>步</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>行程</source>
        <translation>Travel</translation>
    </message>
    <message>
        <source>脉冲数</source>
        <translation>Pulses</translation>
    </message>
    <message>
        <source>延时(ms)</source>
        <translation>Delay (ms)</translation>
    </message>
    <message>
        <source>预计开始</source>
        <translation>Estimated start</translation>
    </message>
    <message>
        <source>在前插入</source>
        <translation>Insert before</translation>
    </message>
    <message>
        <source>在后插入</source>
        <translation>Insert after</translation>
    </message>
    <message>
        <source>删除所选</source>
        <translation>Delete selected</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>保存图片…</source>
        <translation>Save picture…</translation>
    </message>
    <message>
        <source>修改第%1步</source>
        <translation>Change step %1</translation>
    </message>
    <message>
        <source>插入%1步</source>
        <translation>Insert %1 steps</translation>
    </message>
    <message>
        <source>删除%1步</source>
        <translation>Delete %1 steps</translation>
    </message>
    <message>
        <source>移动%1步</source>
        <translation>Move %1 steps</translation>
    </message>
    <message>
        <source>各地址位置（相对运行开始）随预计时间的变化</source>
        <translation>Position of each address (from the run's start) against the estimated time</translation>
    </message>
    <message>
        <source>预计时间 (s)</source>
        <translation>Estimated time (s)</translation>
    </message>
    <message>
        <source>位置 (%1)</source>
        <translation>Position (%1)</translation>
    </message>
    <message>
        <source>位置 (单位未定)</source>
        <translation>Position (unit unknown)</translation>
    </message>
    <message>
        <source>当前位置</source>
        <translation>Current position</translation>
    </message>
    <message>
        <source>图片 (*.png *.svg)</source>
        <translation>Pictures (*.png *.svg)</translation>
    </message>
    <message>
        <source>图片 %1 无法保存。</source>
        <translation>The picture %1 cannot be saved.</translation>
    </message>
    <message>
        <source>各地址位置随预计时间的变化</source>
        <translation>Position of each address against the estimated time</translation>
    </message>
    <message>
        <source>各地址位置随预计时间的变化（%1相对运行开始）</source>
        <translation>Position of each address against the estimated time (%1 from the run's start)</translation>
    </message>
    <message>
        <source>超出限位</source>
        <translation>ends beyond a limit</translation>
    </message>
    <message>
        <source>平移台</source>
        <translation>Translation stage</translation>
    </message>
    <message>
        <source>转台</source>
        <translation>Rotation stage</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>单步位移</source>
        <translation>Step travel</translation>
    </message>
    <message>
        <source>单步转角</source>
        <translation>Step angle</translation>
    </message>
    <message>
        <source>单步位移=丝杠导程×步距角÷360÷驱动器细分数</source>
        <translation>Step travel = screw lead × step angle ÷ 360 ÷ driver microsteps</translation>
    </message>
    <message>
        <source>单步转角=步距角/(驱动器细分数×传动比)</source>
        <translation>Step angle = step angle / (driver microsteps × gear ratio)</translation>
    </message>
    <message>
        <source>单步位移（转角）必须是不小于0.000001的数，请检查步距角、丝杠导程、传动比或单步位移！</source>
        <translation>The step travel (angle) must be a number of at least 0.000001. Please check the step angle, screw lead, gear ratio or step travel!</translation>
    </message>
    <message>
        <source>方案文件 %1 是空的，其中没有命令。</source>
        <translation>Program file %1 is empty; it holds no step.</translation>
    </message>
    <message>
        <source>配置文件 %1 不是普通文件，未读取也不会改写，本次使用默认设置。</source>
        <translation>Profile %1 is not a plain file: it is neither read nor rewritten; default settings are used this time.</translation>
    </message>
    <message>
        <source>配置文件 %1 超过1MB，不是本程序的配置文件，未读取也不会改写，本次使用默认设置。</source>
        <translation>Profile %1 is larger than 1 MB and not a profile of this program: it is neither read nor rewritten; default settings are used this time.</translation>
    </message>
    <message>
        <source>配置文件 %1 无法写入，本次的台型和分辨率设置未能保存！</source>
        <translation>Profile %1 cannot be written: this session's stage types and resolutions were not saved!</translation>
    </message>
    <message>
        <source>方案第%1步的控制器地址无效（应为@1～@F），方案不能运行！</source>
        <translation>Step %1 of the program has an invalid controller address (must be @1 to @F); the program cannot run!</translation>
    </message>
    <message>
        <source>方案第%1步的方向无效（应为REMOTE或LOCAL），方案不能运行！</source>
        <translation>Step %1 of the program has an invalid direction (must be REMOTE or LOCAL); the program cannot run!</translation>
    </message>
    <message>
        <source>方案第%1步的速度无效（应为1～19），方案不能运行！</source>
        <translation>Step %1 of the program has an invalid speed (must be 1 to 19); the program cannot run!</translation>
    </message>
    <message>
        <source>当前用户没有打开串口 %1 的权限。
请把用户加入拥有该设备的用户组 %2，在终端中执行：
sudo usermod -aG %2 $USER
然后注销并重新登录。</source>
        <translation>The current user may not open serial port %1.
Add the user to group %2, which owns the device, by running in a terminal:
sudo usermod -aG %2 $USER
then log out and log in again.</translation>
    </message>
    <message>
        <source>当前用户没有打开串口 %1 的权限。
请把用户加入拥有该设备的用户组（通常是 dialout），在终端中执行：
sudo usermod -aG dialout $USER
然后注销并重新登录。</source>
        <translation>The current user may not open serial port %1.
Add the user to the group that owns the device (usually dialout) by running in a terminal:
sudo usermod -aG dialout $USER
then log out and log in again.</translation>
    </message>
    <message>
        <source>串口 %1 已被其他程序占用。请先关闭占用它的程序，再连接。</source>
        <translation>Serial port %1 is in use by another program. Close that program first, then connect.</translation>
    </message>
    <message>
        <source>方案第%1步所在的同步组应为@1～@%2各一条指令，方案停止运行！</source>
        <translation>The synchronized group of step %1 must hold one step for each of @1 to @%2; the program stopped!</translation>
    </message>
    <message>
        <source>电动台正在运行（方案或点动），控制器会继续执行已发出的指令。</source>
        <translation>A stage is moving (program or jog); the controllers will carry out the commands already sent.</translation>
    </message>
    <message>
        <source>正在扫描控制器地址。</source>
        <translation>The controller addresses are being scanned.</translation>
    </message>
    <message>
        <source>正在读取控制器参数。</source>
        <translation>The controller settings are being read.</translation>
    </message>
    <message>
        <source>正在写控制器参数，控制器的设置可能只写了一部分。</source>
        <translation>The controller settings are being written; they may be written only in part.</translation>
    </message>
    <message>
        <source>控制器正在输出时间脉冲。</source>
        <translation>A controller is outputting timed pulses.</translation>
    </message>
    <message>
        <source>方案（%1条命令）尚未保存，将会丢失。</source>
        <translation>The program (%1 steps) is not saved and will be lost.</translation>
    </message>
    <message>
        <source>确定要退出吗？</source>
        <translation>Do you really want to exit?</translation>
    </message>
    <message>
        <source>确定要断开连接吗？</source>
        <translation>Do you really want to disconnect?</translation>
    </message>
    <message>
        <source>断开连接</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>找不到串口%1（适配器未插上或已被拔出）。</source>
        <translation>The port %1 is not there (the adapter is not plugged in, or was pulled out).</translation>
    </message>
    <message>
        <source>配置文件 %1 无法读取（没有读取权限或读取出错），不会改写，本次使用默认设置。</source>
        <translation>Profile %1 cannot be read (no read permission, or a read error): it is not rewritten; default settings are used this time.</translation>
    </message>
    <message>
        <source>%1 ～ %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>上限 %1</source>
        <translation>at most %1</translation>
    </message>
    <message>
        <source>下限 %1</source>
        <translation>at least %1</translation>
    </message>
    <message>
        <source>%1将到达%2</source>
        <translation>%1 would reach %2</translation>
    </message>
    <message>
        <source>超出上限%1</source>
        <translation>beyond its upper limit %1</translation>
    </message>
    <message>
        <source>超出下限%1</source>
        <translation>beyond its lower limit %1</translation>
    </message>
    <message>
        <source>点动未执行：%1，%2。</source>
        <translation>jog not carried out: %1, %2.</translation>
    </message>
    <message>
        <source>方案未运行：%1，%2。</source>
        <translation>the program was not run: %1, %2.</translation>
    </message>
    <message>
        <source>第%1步</source>
        <translation>step %1</translation>
    </message>
    <message>
        <source>第%2次循环的第%1步</source>
        <translation>step %1 of cycle %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1的位置未知，限位无法检查，仍要移动吗？</source>
        <translation>the position of %1 is unknown, so its limits cannot be checked. move anyway?</translation>
    </message>
    <message>
        <source>位置未知</source>
        <translation>position unknown</translation>
    </message>
    <message>
        <source>位置未知：启动后尚未复位或清零</source>
        <translation>position unknown: no stage reset or display zero since start-up</translation>
    </message>
    <message>
        <source>位置未知：移动的结束应答未按时收到</source>
        <translation>position unknown: the end of a move did not come in time</translation>
    </message>
    <message>
        <source>位置未知：移动时串口断开</source>
        <translation>position unknown: the port closed while it moved</translation>
    </message>
    <message>
        <source>位置未知：移动时程序退出</source>
        <translation>position unknown: the panel ended while it moved</translation>
    </message>
    <message>
        <source>位置未知：平移台类型或分辨率已更改</source>
        <translation>position unknown: its stage type or resolution changed</translation>
    </message>
    <message>
        <source>位置未知：移动时控制器重新启动</source>
        <translation>position unknown: its controller restarted while it moved</translation>
    </message>
    <message>
        <source>位置未知：上次未正常退出，位置未恢复</source>
        <translation>position unknown: the panel did not end cleanly last time, so nothing was restored</translation>
    </message>
    <message>
        <source>位置未知：上次未正常退出时正在移动</source>
        <translation>position unknown: it was moving when the panel last ended without a clean shutdown</translation>
    </message>
    <message>
        <source>上次正常退出时的位置，尚未确认</source>
        <translation>restored from the last clean shutdown, not yet confirmed</translation>
    </message>
    <message>
        <source>上次退出前记下的位置，尚未确认</source>
        <translation>the position recorded before the panel last ended, not yet confirmed</translation>
    </message>
    <message>
        <source>%1 与 %2 之间</source>
        <translation>between %1 and %2</translation>
    </message>
    <message>
        <source>%1，位于%2</source>
        <translation>%1; it lies %2</translation>
    </message>
    <message>
        <source>位置日志未启用，本次崩溃后位置将为未知：%1</source>
        <translation>the positions journal is not used, so after a crash this time positions come back unknown: %1</translation>
    </message>
    <message>
        <source>位置日志未采用（%1），没有位置从中恢复</source>
        <translation>the positions journal was not taken (%1): no position was restored from it</translation>
    </message>
    <message>
        <source>位置日志写入失败（%1），已清空并停用：本次崩溃后位置将为未知</source>
        <translation>the positions journal could not be written (%1); it was emptied and is off: after a crash this time positions come back unknown</translation>
    </message>
    <message>
        <source>位置日志写入失败且无法清空（%1）：不发送移动，以免崩溃后恢复出错误的位置</source>
        <translation>the positions journal could not be written nor emptied (%1): no move is sent, so that a crash cannot bring back a wrong position</translation>
    </message>
    <message>
        <source>%1个客户端已连接</source>
        <translation>%1 clients attached</translation>
    </message>
    <message>
        <source>客户端%1：%2</source>
        <translation>client %1: %2</translation>
    </message>
    <message>
        <source>串口正由客户端使用（%1），请稍后再试。</source>
        <translation>the line is in use by a client (%1); try again later.</translation>
    </message>
    <message>
        <source>客户端TCP端口…</source>
        <translation>TCP port for clients…</translation>
    </message>
    <message>
        <source>本机客户端可连接的TCP端口（127.0.0.1），0为不开：</source>
        <translation>TCP port on 127.0.0.1 for clients on this machine (0: none):</translation>
    </message>
    <message>
        <source>无法为其他程序提供串口：%1</source>
        <translation>cannot serve the port to other programs: %1</translation>
    </message>
    <message>
        <source>文本文档</source>
        <translation>Text document</translation>
    </message>
    <message>
        <source>模拟总线</source>
        <translation>simulated bus</translation>
    </message>
</context>
</TS>
