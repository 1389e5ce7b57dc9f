object failure: TPoolTemplate
  Caption = '$TITLE$ Setup'
  ClientWidth = 500
  ClientHeight = 360
  Font.Name = 'Tahoma'
  Font.Size = 9
  object Side: TPanel
    Left = 0
    Top = 0
    Width = 164
    Height = 310
    Color = '#1f4e79'
  end
  object SideIcon: TImage
    Left = 34
    Top = 40
    Width = 96
    Height = 96
    Picture = 'zelvomap.svg'
  end
  object SideName: TLabel
    Left = 0
    Top = 146
    Width = 164
    Height = 20
    Caption = '$TITLE$'
    Font.Size = 10
    Font.Style = bold
    Font.Color = clWhite
    Alignment = taCenter
  end
  object Body: TPanel
    Left = 164
    Top = 0
    Width = 336
    Height = 310
    Color = clWhite
  end
  object Title: TLabel
    Left = 180
    Top = 22
    Width = 300
    Height = 52
    Caption = '$TITLE$ Setup failed'
    Font.Size = 13
    Font.Style = bold
  end
  object Text: TLabel
    Left = 180
    Top = 86
    Width = 300
    Height = 200
    Caption = '$TITLE$ could not be $DONEWHAT$: $LASTERROR$.$NEWLINE$$NEWLINE$Your computer was left as it was before. The setup log is $LOGGED$$NEWLINE$$NEWLINE$Click Finish to exit the Setup Wizard.'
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
    Enabled = False
  end
  object Next: TButton
    Left = 314
    Top = 322
    Width = 82
    Height = 26
    Caption = '&Finish'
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
    Enabled = False
  end
end
