<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BirthdayEdit</name>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Choose from a calendar</source>
        <translation>从日历中选择</translation>
    </message>
</context>
<context>
    <name>CameraControls</name>
    <message>
        <source>Stop recording</source>
        <translation>停止录像</translation>
    </message>
    <message>
        <source>Start recording</source>
        <translation>开始录像</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Unfreeze</source>
        <translation>解冻</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>冻结</translation>
    </message>
    <message>
        <source>Let the picture run again</source>
        <translation>恢复实时画面</translation>
    </message>
    <message>
        <source>Freeze the picture</source>
        <translation>冻结画面</translation>
    </message>
    <message>
        <source>Photo</source>
        <translation>拍照</translation>
    </message>
    <message>
        <source>Take a photo</source>
        <translation>拍摄照片</translation>
    </message>
</context>
<context>
    <name>CameraOperator</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Failed to create directory!</source>
        <translation>创建目录失败！</translation>
    </message>
    <message>
        <source>Failed to start recording!</source>
        <translation>开始录像失败！</translation>
    </message>
    <message>
        <source>Open audio device failed, video will without audio stream.</source>
        <translation>打开音频设备失败，视频将没有声音。</translation>
    </message>
    <message>
        <source>Failed to save picture!</source>
        <translation>保存图片失败！</translation>
    </message>
    <message>
        <source>Failed to save video!</source>
        <translation>保存录像失败！</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>The recording stopped: the disk is full.</source>
        <translation>录像已停止：磁盘已满。</translation>
    </message>
    <message>
        <source>The recording stopped: the video could not be written.</source>
        <translation>录像已停止：无法写入视频。</translation>
    </message>
    <message>
        <source>The first %1 were saved.</source>
        <translation>前 %1 已保存。</translation>
    </message>
</context>
<context>
    <name>CameraViewerStackedWidget</name>
    <message>
        <source>Looking for camera...</source>
        <translation>正在查找摄像头...</translation>
    </message>
</context>
<context>
    <name>CameraViewerWidget</name>
    <message>
        <source>Freeze</source>
        <translation>冻结</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>拍照</translation>
    </message>
    <message>
        <source>White Balance OK</source>
        <translation>白平衡完成</translation>
    </message>
</context>
<context>
    <name>DatabaseDialog</name>
    <message>
        <source>Connecting...</source>
        <translation>正在连接...</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>数据库</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>主机</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Database name</source>
        <translation>数据库名称</translation>
    </message>
    <message>
        <source>User</source>
        <translation>用户</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>测试</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>kept in the secret store, not in Orvex.ini</source>
        <translation>保存在密钥存储中，不在 Orvex.ini 中</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>连接失败。</translation>
    </message>
    <message>
        <source>the database</source>
        <translation>数据库</translation>
    </message>
    <message>
        <source>Connected to %1: no patient tables yet.</source>
        <translation>已连接到 %1：尚无患者表。</translation>
    </message>
    <message>
        <source>Connected to %1: %2 patients, %3 records.</source>
        <translation>已连接到 %1：%2 位患者，%3 条记录。</translation>
    </message>
    <message>
        <source>The password could not be stored.</source>
        <translation>无法保存密码。</translation>
    </message>
</context>
<context>
    <name>DiagnosticForm</name>
    <message>
        <source>Camera</source>
        <translation>相机</translation>
    </message>
    <message>
        <source>Diagnostic Record</source>
        <translation>诊断记录</translation>
    </message>
    <message>
        <source>Patient Info</source>
        <translation>患者信息</translation>
    </message>
</context>
<context>
    <name>DiagnosticRecordPage</name>
    <message>
        <source>Photo</source>
        <translation>照片</translation>
    </message>
    <message>
        <source>1080 Sheets</source>
        <translation>1080 张</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>1080 Paragraph</source>
        <translation>1080 段</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>今天</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>最近一周</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>最近一个月</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>%1 Sheets</source>
        <translation>%1 张</translation>
    </message>
    <message>
        <source>%1 Paragraph</source>
        <translation>%1 段</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Delete records?</source>
        <translation>删除这些记录？</translation>
    </message>
    <message>
        <source>Store this record to PACS?</source>
        <translation>将此记录存储到PACS？</translation>
    </message>
    <message>
        <source>Store these records to PACS?</source>
        <translation>将这些记录存储到PACS？</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Failed to operate C-Store</source>
        <translation>C-Store 操作失败</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>These records are not stored for this patient and were not sent:</source>
        <translation>这些记录未保存在此患者名下，未发送：</translation>
    </message>
</context>
<context>
    <name>ExportReportDialog</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>报告</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>姓名：</translation>
    </message>
    <message>
        <source>Gender:</source>
        <translation>性别：</translation>
    </message>
    <message>
        <source>Age:</source>
        <translation>年龄：</translation>
    </message>
    <message>
        <source>ID number:</source>
        <translation>ID号：</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>今天</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>最近一周</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>最近一个月</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Select 6 photos maximum</source>
        <translation>最多选择6张照片</translation>
    </message>
    <message>
        <source>Exam number:</source>
        <translation>检查号：</translation>
    </message>
    <message>
        <source>Admission number</source>
        <translation>住院号</translation>
    </message>
    <message>
        <source>Examination part</source>
        <translation>检查部位</translation>
    </message>
    <message>
        <source>Clinical diagnosis</source>
        <translation>临床诊断</translation>
    </message>
    <message>
        <source>Findings</source>
        <translation>检查所见</translation>
    </message>
    <message>
        <source>Pathologic diagnosis</source>
        <translation>病理诊断</translation>
    </message>
    <message>
        <source>Suggestion</source>
        <translation>建议</translation>
    </message>
    <message>
        <source>Doctor</source>
        <translation>医生</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>Save as...</source>
        <translation>另存为...</translation>
    </message>
    <message>
        <source>Send to PACS</source>
        <translation>发送到PACS</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Store this record to PACS?</source>
        <translation>将此记录存储到PACS？</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>FileOpener</name>
    <message>
        <source>Remind</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>No program on this computer is set up to open this file:
%1</source>
        <translation>此计算机上没有可打开此文件的程序：
%1</translation>
    </message>
</context>
<context>
    <name>HospitalDialog</name>
    <message>
        <source>Hospital Name Setting</source>
        <translation>医院名称设置</translation>
    </message>
    <message>
        <source>Hospital:</source>
        <translation>医院：</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>科室：</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>KeySettingDialog</name>
    <message>
        <source>Snapshot</source>
        <translation>拍照</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>冻结</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Button settings</source>
        <translation>按键设置</translation>
    </message>
    <message>
        <source>Button 1:</source>
        <translation>按键 1：</translation>
    </message>
    <message>
        <source>Button 2:</source>
        <translation>按键 2：</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>LanguageName</name>
    <message>
        <source>LANGUAGE</source>
        <translation>简体中文</translation>
    </message>
</context>
<context>
    <name>MainForm</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Add a patient</source>
        <translation>新建患者</translation>
    </message>
    <message>
        <source>List of Patient</source>
        <translation>患者列表</translation>
    </message>
    <message>
        <source>Camera preview</source>
        <translation>摄像头预览</translation>
    </message>
    <message>
        <source>Worklist</source>
        <translation>工作列表</translation>
    </message>
    <message>
        <source>Failed to take the worklist item!</source>
        <translation>无法采用工作列表项目!</translation>
    </message>
    <message>
        <source>Several patients in the register have the ID %1 and the name %2.</source>
        <translation>登记中有多位患者的ID为 %1、姓名为 %2。</translation>
    </message>
    <message>
        <source>The ID %1 is in the register, but not with the name %2.</source>
        <translation>ID %1 在登记中，但姓名不是 %2。</translation>
    </message>
    <message>
        <source>The ID %1 is in the register, but not with the name %2 and the issuer of the ID %3.</source>
        <translation>ID %1 在登记中，但姓名不是 %2，或ID签发者不是 %3。</translation>
    </message>
    <message>
        <source>Choose the patient of this examination, or register a new patient.</source>
        <translation>请选择此次检查的患者，或登记新患者。</translation>
    </message>
    <message>
        <source>Open the chosen patient</source>
        <translation>打开所选患者</translation>
    </message>
    <message>
        <source>Register a new patient</source>
        <translation>登记新患者</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Orvex</source>
        <translation>Orvex</translation>
    </message>
    <message>
        <source>Camera:</source>
        <translation>摄像头：</translation>
    </message>
    <message>
        <source>HID:</source>
        <translation>HID：</translation>
    </message>
    <message>
        <source>Remaining space of hard disk:</source>
        <translation>硬盘剩余空间：</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Stop recording?</source>
        <translation>停止录像？</translation>
    </message>
    <message>
        <source>Disk full, please change path or release disk space</source>
        <translation>磁盘已满，请更换路径或释放磁盘空间</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Disk available space is less than 500MB</source>
        <translation>磁盘可用空间不足500MB</translation>
    </message>
    <message>
        <source>Disk is full, stop recording</source>
        <translation>磁盘已满，停止录像</translation>
    </message>
    <message>
        <source>Looking for camera...</source>
        <translation>正在查找摄像头...</translation>
    </message>
    <message>
        <source>Please stop recording</source>
        <translation>请先停止录像</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Exit this software?</source>
        <translation>退出本软件？</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>View</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Image Format</source>
        <translation>图片格式</translation>
    </message>
    <message>
        <source>Name Format</source>
        <translation>姓名格式</translation>
    </message>
    <message>
        <source>Save Path</source>
        <translation>存储路径</translation>
    </message>
    <message>
        <source>PACS Setting</source>
        <translation>PACS设置</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Top Display</source>
        <translation>置顶显示</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>No Flip</source>
        <translation>不翻转</translation>
    </message>
    <message>
        <source>Horizontal Flip</source>
        <translation>水平翻转</translation>
    </message>
    <message>
        <source>Vertical Flip</source>
        <translation>垂直翻转</translation>
    </message>
    <message>
        <source>Rotate 0</source>
        <translation>旋转 0°</translation>
    </message>
    <message>
        <source>Rotate 90</source>
        <translation>旋转 90°</translation>
    </message>
    <message>
        <source>Rotate 180</source>
        <translation>旋转 180°</translation>
    </message>
    <message>
        <source>Rotate 270</source>
        <translation>旋转 270°</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>拍照</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>冻结</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Hospital Name Setting</source>
        <translation>医院名称设置</translation>
    </message>
    <message>
        <source>Report Name Setting</source>
        <translation>报告名称设置</translation>
    </message>
    <message>
        <source>Video Setting</source>
        <translation>视频设置</translation>
    </message>
    <message>
        <source>Key Setting</source>
        <translation>按键设置</translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation>水印</translation>
    </message>
    <message>
        <source>FirstName LastName</source>
        <translation>名 姓</translation>
    </message>
    <message>
        <source>LastName FirstName</source>
        <translation>姓 名</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Video devices</source>
        <translation>视频设备</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Audio devices</source>
        <translation>音频设备</translation>
    </message>
    <message>
        <source>Orvex 1.1</source>
        <translation>Orvex 1.1</translation>
    </message>
    <message>
        <source>Failed to open the video device</source>
        <translation>打开视频设备失败</translation>
    </message>
    <message>
        <source>Fail to load translation file</source>
        <translation>加载翻译文件失败</translation>
    </message>
    <message>
        <source>Fail to install translation</source>
        <translation>安装翻译失败</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>数据库</translation>
    </message>
    <message>
        <source>Orvex uses the new database from its next start.</source>
        <translation>Orvex 将在下次启动时使用新的数据库。</translation>
    </message>
    <message>
        <source>The recording stopped at %1: the connection to the camera was lost.</source>
        <translation>录像已于 %1 停止：与摄像头的连接已断开。</translation>
    </message>
    <message>
        <source>What was recorded until then has been saved.</source>
        <translation>此前录制的内容已保存。</translation>
    </message>
</context>
<context>
    <name>NoSoundMark</name>
    <message>
        <source>No sound</source>
        <translation>无声音</translation>
    </message>
    <message>
        <source>No microphone chosen</source>
        <translation>未选择麦克风</translation>
    </message>
    <message>
        <source>The microphone did not open</source>
        <translation>麦克风无法打开</translation>
    </message>
    <message>
        <source>Microphone lost</source>
        <translation>麦克风已断开</translation>
    </message>
</context>
<context>
    <name>PACSDialog</name>
    <message>
        <source>PACS Setting</source>
        <translation>PACS设置</translation>
    </message>
</context>
<context>
    <name>PACSWidget</name>
    <message>
        <source>SCU AE:</source>
        <translation>本机 AE：</translation>
    </message>
    <message>
        <source>SCP AE:</source>
        <translation>服务器 AE：</translation>
    </message>
    <message>
        <source>SCP Host:</source>
        <translation>服务器地址：</translation>
    </message>
    <message>
        <source>SCP Port:</source>
        <translation>服务器端口：</translation>
    </message>
    <message>
        <source>Connection Test</source>
        <translation>连接测试</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Send echo dimse successfully</source>
        <translation>Echo 测试成功</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Worklist Host:</source>
        <translation>工作列表主机:</translation>
    </message>
    <message>
        <source>Worklist Port:</source>
        <translation>工作列表端口:</translation>
    </message>
    <message>
        <source>Worklist AE:</source>
        <translation>工作列表 AE:</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>测试</translation>
    </message>
    <message>
        <source>Testing…</source>
        <translation>正在测试…</translation>
    </message>
    <message>
        <source>Station Name:</source>
        <translation>工作站名称：</translation>
    </message>
</context>
<context>
    <name>Patient</name>
    <message>
        <source>Male</source>
        <translation>男</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>女</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
</context>
<context>
    <name>PatientChoiceDialog</name>
    <message>
        <source>ID number</source>
        <translation>ID号</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Date of Birth</source>
        <translation>出生日期</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>性别</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>PatientInfoDialog</name>
    <message>
        <source>Patient Info</source>
        <translation>患者信息</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;* &lt;/span&gt;ID number&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;* &lt;/span&gt;ID号&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;* &lt;/span&gt;First Name&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;* &lt;/span&gt;名&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;*&lt;/span&gt; Last Name&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;*&lt;/span&gt; 姓&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;*&lt;/span&gt; Gender&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#ff0000;&quot;&gt;*&lt;/span&gt; 性别&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Date of Birth</source>
        <translation>出生日期</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>国家</translation>
    </message>
    <message>
        <source>City/Area</source>
        <translation>城市/地区</translation>
    </message>
    <message>
        <source>Street</source>
        <translation>街道</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>备注</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Info invaild</source>
        <translation>信息无效</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The patient could not be stored in the patient database %1:
%2</source>
        <translation>无法将患者保存到患者数据库 %1：
%2</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>The ID number may have at most %1 characters.</source>
        <translation>ID号最多可有 %1 个字符。</translation>
    </message>
    <message>
        <source>The first name may have at most %1 characters.</source>
        <translation>名字最多可有 %1 个字符。</translation>
    </message>
    <message>
        <source>The last name may have at most %1 characters.</source>
        <translation>姓氏最多可有 %1 个字符。</translation>
    </message>
    <message>
        <source>Please enter the date of birth, or tick &quot;Unknown&quot; when it is not known.</source>
        <translation>请输入出生日期；如不知道，请勾选“未知”。</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>The ID number %1 is already given to the patient(s) below. Open the patient instead, or store a different person under the same ID number?</source>
        <translation>ID号 %1 已分配给下列患者。改为打开该患者，还是以同一ID号保存另一个人？</translation>
    </message>
    <message>
        <source>Open this patient</source>
        <translation>打开此患者</translation>
    </message>
    <message>
        <source>Store as another person</source>
        <translation>作为另一个人保存</translation>
    </message>
</context>
<context>
    <name>PatientListForm</name>
    <message>
        <source>List of Patient</source>
        <translation>患者列表</translation>
    </message>
    <message>
        <source>ID number</source>
        <translation>ID号</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>性别</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Date of Birth</source>
        <translation>出生日期</translation>
    </message>
    <message>
        <source>Date of Examination</source>
        <translation>检查日期</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Date of Inspection</source>
        <translation>检测日期</translation>
    </message>
    <message>
        <source>Remarks</source>
        <translation>备注</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Are you sure to delete this patient?</source>
        <translation>确定删除该患者吗？</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Failed to delete record file of this patient</source>
        <translation>删除该患者的记录文件失败</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Delete patient failed</source>
        <translation>删除患者失败</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message numerus="yes">
        <source>%n other patient(s) have this ID number.</source>
        <translation>
            <numerusform>另有 %n 位患者使用此ID号。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RecordingRecovery</name>
    <message>
        <source>1 interrupted recording was recovered</source>
        <translation>已恢复 1 个中断的录像</translation>
    </message>
    <message numerus="yes">
        <source>%n interrupted recordings were recovered</source>
        <translation>
            <numerusform>已恢复 %n 个中断的录像</numerusform>
        </translation>
    </message>
    <message>
        <source>anonymous</source>
        <translation>匿名</translation>
    </message>
</context>
<context>
    <name>ReportDocument</name>
    <message>
        <source>Endoscopic Examination Report</source>
        <translation>内窥镜检查报告</translation>
    </message>
    <message>
        <source>Department:</source>
        <translation>科室：</translation>
    </message>
    <message>
        <source>Name: </source>
        <translation>姓名： </translation>
    </message>
    <message>
        <source>Gender: </source>
        <translation>性别： </translation>
    </message>
    <message>
        <source>Age: </source>
        <translation>年龄： </translation>
    </message>
    <message>
        <source>ID number: </source>
        <translation>ID号： </translation>
    </message>
    <message>
        <source>Admission number: </source>
        <translation>住院号： </translation>
    </message>
    <message>
        <source>Examination part: </source>
        <translation>检查部位： </translation>
    </message>
    <message>
        <source>Clinical diagnosis: </source>
        <translation>临床诊断： </translation>
    </message>
    <message>
        <source>Findings:</source>
        <translation>检查所见：</translation>
    </message>
    <message>
        <source>Pathologic diagnosis:</source>
        <translation>病理诊断：</translation>
    </message>
    <message>
        <source>Suggestion:</source>
        <translation>建议：</translation>
    </message>
    <message>
        <source>Exam number: </source>
        <translation>检查号： </translation>
    </message>
    <message>
        <source>Doctor: </source>
        <translation>医生： </translation>
    </message>
</context>
<context>
    <name>ReportNameDialog</name>
    <message>
        <source>Report name cannot be empty</source>
        <translation>报告名称不能为空</translation>
    </message>
    <message>
        <source>The maximum length of report name is %1</source>
        <translation>报告名称最大长度为 %1</translation>
    </message>
    <message>
        <source>Report Name Setting</source>
        <translation>报告名称设置</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>ReportPreviewerDialog</name>
    <message>
        <source>Print preview</source>
        <translation>打印预览</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Fit to Width</source>
        <translation>适合宽度</translation>
    </message>
    <message>
        <source>Fit in View</source>
        <translation>适合页面</translation>
    </message>
</context>
<context>
    <name>SavePathDialog</name>
    <message>
        <source>Path does not exist</source>
        <translation>路径不存在</translation>
    </message>
    <message>
        <source>Path is not valid or read only</source>
        <translation>路径无效或只读</translation>
    </message>
    <message>
        <source>Path cannot be the installation path or its subpath</source>
        <translation>路径不能是安装路径或其子路径</translation>
    </message>
    <message>
        <source>Path Setting</source>
        <translation>路径设置</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>ScrollAreaThumbnail</name>
    <message>
        <source>Remind</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Select %1 files maximum</source>
        <translation>最多选择 %1 个文件</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>C-Store</source>
        <translation>C-Store</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Delete this record?</source>
        <translation>删除此记录？</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>These records are not stored for this patient and were not deleted:</source>
        <translation>这些记录未保存在此患者名下，未删除：</translation>
    </message>
</context>
<context>
    <name>SendProgressDialog</name>
    <message>
        <source>C-Store</source>
        <translation>C-Store</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Sending file %1 of %2</source>
        <translation>正在发送第 %1 个文件，共 %2 个</translation>
    </message>
    <message>
        <source>Preparing to send</source>
        <translation>正在准备发送</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>正在停止...</translation>
    </message>
    <message>
        <source>Success to operate C-Store</source>
        <translation>C-Store 操作成功</translation>
    </message>
    <message>
        <source>Failed to operate C-Store</source>
        <translation>C-Store 操作失败</translation>
    </message>
    <message>
        <source>Sending was cancelled.</source>
        <translation>发送已取消。</translation>
    </message>
    <message>
        <source>%1 of %2 files were sent.</source>
        <translation>已发送 %1 个文件，共 %2 个。</translation>
    </message>
</context>
<context>
    <name>ThumbnailWidget</name>
    <message>
        <source>File lost</source>
        <translation>文件丢失</translation>
    </message>
</context>
<context>
    <name>WaterMarkSettingDialog</name>
    <message>
        <source>Images</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>The selected image can not be open</source>
        <translation>无法打开所选图片</translation>
    </message>
    <message>
        <source>Watermark Setting</source>
        <translation>水印设置</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Text:</source>
        <translation>文字：</translation>
    </message>
    <message>
        <source>Photo:</source>
        <translation>图片：</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>WorklistDialog</name>
    <message>
        <source>Worklist</source>
        <translation>工作列表</translation>
    </message>
    <message>
        <source>Scheduled date:</source>
        <translation>预约日期:</translation>
    </message>
    <message>
        <source>Only this station</source>
        <translation>仅本工作站</translation>
    </message>
    <message>
        <source>Query</source>
        <translation>查询</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Patient ID</source>
        <translation>患者 ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Birthday</source>
        <translation>出生日期</translation>
    </message>
    <message>
        <source>Sex</source>
        <translation>性别</translation>
    </message>
    <message>
        <source>Accession Number</source>
        <translation>检查单号</translation>
    </message>
    <message>
        <source>Requested Procedure</source>
        <translation>申请检查项目</translation>
    </message>
    <message>
        <source>Scheduled Time</source>
        <translation>预约时间</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Querying the worklist ...</source>
        <translation>正在查询工作列表 ...</translation>
    </message>
    <message>
        <source>Query cancelled</source>
        <translation>查询已取消</translation>
    </message>
    <message>
        <source>No scheduled examination on this day</source>
        <translation>当天没有预约的检查</translation>
    </message>
    <message>
        <source>Scheduled examinations: %1</source>
        <translation>预约的检查: %1</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The patient of this item has no readable name.
Take the item anyway?</source>
        <translation>此项目的患者没有可读的姓名。
仍然采用此项目吗？</translation>
    </message>
    <message>
        <source>(no readable name)</source>
        <translation>（无可读姓名）</translation>
    </message>
</context>
<context>
    <name>WorklistQuery</name>
    <message>
        <source>No connection to the worklist server: %1</source>
        <translation>无法连接工作列表服务器: %1</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>The worklist server does not offer the Modality Worklist</source>
        <translation>工作列表服务器不提供 Modality Worklist</translation>
    </message>
    <message>
        <source>The worklist query could not be sent: %1</source>
        <translation>无法发送工作列表查询: %1</translation>
    </message>
    <message>
        <source>The worklist server did not answer within %1 seconds</source>
        <translation>工作列表服务器在 %1 秒内没有响应</translation>
    </message>
    <message>
        <source>The worklist server broke off: %1</source>
        <translation>工作列表服务器中断了连接: %1</translation>
    </message>
    <message>
        <source>The worklist server answered something else</source>
        <translation>工作列表服务器的响应无效</translation>
    </message>
    <message>
        <source>The worklist query failed with status %1</source>
        <translation>工作列表查询失败, 状态 %1</translation>
    </message>
</context>
<context>
    <name>WorklistTake</name>
    <message>
        <source>The patient could not be stored in the patient database.</source>
        <translation>无法将该患者保存到患者数据库。</translation>
    </message>
    <message>
        <source>The order could not be stored in the patient database.</source>
        <translation>无法将该医嘱保存到患者数据库。</translation>
    </message>
    <message>
        <source>The patient could not be looked up in the patient database.</source>
        <translation>无法在患者数据库中查找该患者。</translation>
    </message>
</context>
<context>
    <name>ZDicom</name>
    <message>
        <source>H.264 level %1</source>
        <translation>H.264 级别 %1</translation>
    </message>
    <message>
        <source>The video is coded in %1. Only H.264 videos are sent to DICOM; it was not sent.</source>
        <translation>该视频采用 %1 编码。只有 H.264 视频才会发送到 DICOM；该视频未发送。</translation>
    </message>
    <message>
        <source>The video is H.264 in the %1 profile. A DICOM video must be H.264 High, Main or Constrained Baseline profile; it was not sent.</source>
        <translation>该视频为 H.264 %1 档次。DICOM 视频必须为 H.264 High、Main 或 Constrained Baseline 档次；该视频未发送。</translation>
    </message>
    <message>
        <source>The video is %1×%2 (%3). A DICOM video may be at most 1920×1080 in H.264; it was not sent.</source>
        <translation>该视频为 %1×%2（%3）。H.264 格式的 DICOM 视频最大为 1920×1080；该视频未发送。</translation>
    </message>
    <message>
        <source>The video is %1×%2 at %3 frames a second (%4). A DICOM video may be at most H.264 level 4.2 and 60 frames a second; it was not sent.</source>
        <translation>该视频为 %1×%2，每秒 %3 帧（%4）。DICOM 视频最高为 H.264 级别 4.2、每秒 60 帧；该视频未发送。</translation>
    </message>
</context>
<context>
    <name>ZMessageBox</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Remind</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Start failed, check if it is running</source>
        <translation>启动失败，请检查程序是否已在运行</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The patient database cannot be opened, so no patient can be stored.
File: %1
Reason: %2</source>
        <translation>无法打开患者数据库，无法保存患者。
文件：%1
原因：%2</translation>
    </message>
    <message>
        <source>The patient database server cannot be reached. Photos and videos are still stored, and their records are written when the server is back.
Server: %1
Reason: %2</source>
        <translation>无法连接患者数据库服务器。照片和视频仍会保存，服务器恢复后会写入其记录。
服务器：%1
原因：%2</translation>
    </message>
</context>
</TS>
