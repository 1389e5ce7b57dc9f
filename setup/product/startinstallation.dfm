object startinstallation: TPoolTemplate
  Caption = '$TITLE$ Setup'
  ClientWidth = 500
  ClientHeight = 360
  Font.Name = 'Tahoma'
  Font.Size = 9
  object Header: TPanel
    Left = 0
    Top = 0
    Width = 500
    Height = 58
    Color = clWhite
  end
  object HeaderTitle: TLabel
    Left = 16
    Top = 11
    Width = 400
    Height = 18
    Caption = 'Ready to Install'
    Font.Size = 10
    Font.Style = bold
  end
  object HeaderText: TLabel
    Left = 32
    Top = 33
    Width = 400
    Height = 18
    Caption = 'Setup is ready to install $TITLE$ on your computer.'
    Font.Size = 9
  end
  object HeaderIcon: TImage
    Left = 444
    Top = 9
    Width = 40
    Height = 40
    Picture = 'zelvomap.svg'
  end
  object HeaderLine: TBevel
    Left = 0
    Top = 58
    Width = 500
    Height = 2
    Shape = bsTopLine
  end
  object Intro: TLabel
    Left = 24
    Top = 76
    Width = 452
    Height = 36
    Caption = '$TITLE$ will be installed in the following folder. To install in a different folder, click Browse.'
    Font.Size = 9
  end
  object FolderLabel: TLabel
    Left = 24
    Top = 124
    Width = 300
    Height = 18
    Caption = '&Destination folder:'
    Font.Size = 9
  end
  object Folder: TEdit
    Left = 24
    Top = 144
    Width = 360
    Height = 24
    Tag = 2
    Hint = TARGETDIR
  end
  object Browse: TButton
    Left = 394
    Top = 143
    Width = 82
    Height = 26
    Caption = 'B&rowse...'
    Tag = 4
  end
  object SpaceBox: TGroupBox
    Left = 24
    Top = 184
    Width = 452
    Height = 74
    Caption = ' Disk space '
  end
  object RequiredLabel: TLabel
    Left = 40
    Top = 206
    Width = 160
    Height = 18
    Caption = 'Space required:'
    Font.Size = 9
  end
  object Required: TStaticText
    Left = 200
    Top = 206
    Width = 200
    Height = 18
    Tag = 4
    Font.Size = 9
  end
  object AvailableLabel: TLabel
    Left = 40
    Top = 228
    Width = 160
    Height = 18
    Caption = 'Space available:'
    Font.Size = 9
  end
  object Available: TStaticText
    Left = 200
    Top = 228
    Width = 200
    Height = 18
    Tag = 5
    Font.Size = 9
  end
  object Ready: TStaticText
    Left = 24
    Top = 272
    Width = 452
    Height = 18
    Tag = 7
    Caption = 'Click Install to begin the installation.'
    Font.Size = 9
  end
  object FooterLine: TBevel
    Left = 0
    Top = 310
    Width = 500
    Height = 2
    Shape = bsTopLine
  end
  object Brand: TLabel
    Left = 16
    Top = 324
    Width = 180
    Height = 18
    Caption = '$TITLE$ Setup'
    Font.Size = 9
    Font.Color = clGrayText
  end
  object Back: TButton
    Left = 230
    Top = 322
    Width = 82
    Height = 26
    Caption = '< &Back'
    Tag = 2
    Enabled = True
  end
  object Next: TButton
    Left = 314
    Top = 322
    Width = 82
    Height = 26
    Caption = '&Install'
    Tag = 1
    Default = True
    Enabled = True
  end
  object Cancel: TButton
    Left = 404
    Top = 322
    Width = 82
    Height = 26
    Caption = 'Cancel'
    Tag = 3
    Cancel = True
    Enabled = True
  end
end
