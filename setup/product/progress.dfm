object progress: TPoolTemplate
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
    Caption = '$PROGRESSTITLE$'
    Font.Size = 10
    Font.Style = bold
  end
  object HeaderText: TLabel
    Left = 32
    Top = 33
    Width = 400
    Height = 18
    Caption = '$PROGRESSINTRO$'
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
  object Status: TLabel
    Left = 24
    Top = 100
    Width = 452
    Height = 18
    Tag = 1
    Font.Size = 9
  end
  object Bar: TProgressBar
    Left = 24
    Top = 126
    Width = 452
    Height = 20
    Tag = 1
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
    Enabled = False
  end
  object Next: TButton
    Left = 314
    Top = 322
    Width = 82
    Height = 26
    Caption = '&Next >'
    Tag = 1
    Default = True
    Enabled = False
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
